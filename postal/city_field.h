// What the lookups and browse steps share in writing their results.
#pragma once

#include <cstdint>

#include "postal/code.h"
#include "postal/lookups.h"
#include "postal/search.h"

namespace havrel {

// How a lookup ended: a city shown, or the message to show instead.
enum class LookupEnd { CityShown, NotFound, FileError };

// A search that found nothing, or could not read, as a lookup's end.
constexpr LookupEnd endOfFailedSearch(SearchOutcome outcome) {
    return outcome == SearchOutcome::ReadFailed ? LookupEnd::FileError : LookupEnd::NotFound;
}

// The message for a lookup that showed no city.
constexpr const char* messageFor(LookupEnd end) {
    return end == LookupEnd::FileError ? FileErrorMessage : NotFoundMessage;
}

// A one-line message in light red at the start of the city field, the rest
// of the field's text cells blanked; the attribute goes back to 0x0E.
void showCityMessage(const char* text);

// The ZIP code a city's zip index names: the start of that zip range record,
// read from the file open in state.dataFileHandle. NoSuchRecord when the index
// names no record or the start is no five-digit code.
ZipOfCity readZipOfCity(const Code& zipIndex);  // on Found: state.decodedValue

// The file open in state.dataFileHandle, for the searches, and its shape as
// start-up read it.
DataReader openFileReader();
DataShape formDataShape();

// Counts the characters of state.cityText before its trailing spaces, from
// 18 down; puts a zero there and makes it the city's length.
void trimCityText();

// Puts the city's ZIP code (state.decodedValue) into the zip field and
// state.zipText, and makes the zip field complete.
void showZipOfCity();

}  // namespace havrel
