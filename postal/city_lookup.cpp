/*
 * Finds the typed state and city name in the data file and fills the form from the match.
 * lookUpCity packs both fields into one key, opens the file, searches it, and has showMatch read
 * the ZIP code before the file is closed. A failure becomes a LookupEnd that picks the message
 * shown in the city field.
 */
#include <cstring>

#include "app/form_state.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "form/nav_buttons.h"
#include "postal/city_field.h"
#include "postal/data_file.h"
#include "postal/file_io.h"
#include "postal/lookups.h"
#include "postal/search.h"

namespace havrel {
namespace {

// Shows the matching record's full name and its first ZIP code.
LookupEnd showMatch(std::int32_t match, const CityKey& record, const Code& zipIndex) {
    // Done before any drawing, so a failure here leaves the browse position and the zip field
    // untouched.
    switch (readZipOfCity(zipIndex)) {
        case ZipOfCity::Found:
            break;
        case ZipOfCity::NoSuchRecord:
            return LookupEnd::NotFound;
        case ZipOfCity::ReadFailed:
            return LookupEnd::FileError;
    }
    std::int32_t zip = state.decodedValue;
    // All 18 name cells and the field's spare cell, which gets the record
    // buffer's closing zero: a longer name shown before is overwritten.
    console::setCursor(FieldColumn, CityRow);
    console::printCellsAtCursor(record.data() + CityStateBytes, CityNameBytes + 1);
    for (std::int32_t place = CityStateBytes; place <= CityKeyBytes; ++place)
        state.cityText[place - CityStateBytes] = record[place];
    trimCityText();
    drawNavButtons(NavBoth);
    state.decodedValue = zip;
    showZipOfCity();
    // Needs the length trimCityText has set: "AGAWAM" puts the cursor 6 cells into the field.
    console::setCursor(static_cast<std::int16_t>(FieldColumn + state.cityLength), CityRow);
    state.focus = FocusCity;
    state.currentCityIndex = match;
    return LookupEnd::CityShown;
}

}  // namespace

void lookUpCity() {
    std::array<char, CityKeyBytes> key{};
    auto keyLength = static_cast<std::int16_t>(state.stateLength + state.cityLength);
    // The name starts at byte 2 whatever stateLength is, so keyLength fits only a two-letter
    // state: "MA" and "AGAW" give 6.
    key[0] = state.stateText[0];
    key[1] = state.stateText[1];
    for (state.scanIndex = 0; state.scanIndex < state.cityLength; ++state.scanIndex)
        key[CityStateBytes + state.scanIndex] = state.cityText[state.scanIndex];

    LookupEnd result = LookupEnd::FileError;
    if (openDataFile() != DataFileOpen::Refused) {
        std::int32_t match = 0;
        CityKey record{};
        Code zipIndex{};
        // The open must come first: it may replace the counts passed here and set
        // state.currentCityIndex to 0.
        SearchOutcome outcome = searchCities(openFileReader(), formDataShape(), key.data(), keyLength,
                                             state.currentCityIndex, match, record, zipIndex);
        result = outcome == SearchOutcome::Found ? showMatch(match, record, zipIndex) : endOfFailedSearch(outcome);
        closeFile(state.dataFileHandle);
    }
    if (result != LookupEnd::CityShown) {
        showCityMessage(messageFor(result));
        state.cityLength = 0;
        console::setCursor(FieldColumn, CityRow);
    }
}

}  // namespace havrel
