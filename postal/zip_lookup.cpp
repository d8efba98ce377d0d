/*
 * Answers a typed ZIP code with the city and state of the range that holds it. lookUpZip opens the
 * data file, encodes the digits as a key and searches the ranges; on a hit, showCityOfRange reads
 * the city record, which needs the file still open. Both work on the shared form state, and any
 * other outcome becomes a message once the file is closed.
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

// Reads the city that a matching range names and shows it with its state.
LookupEnd showCityOfRange(const Code& cityIndex) {
    // The code goes in through codeScratch and its value comes back in decodedValue, replacing the
    // typed number, which is already encoded in the key.
    std::memcpy(state.codeScratch.data(), cityIndex.data(), CodeBytes);
    decodeCode();
    // An index that names no city record would read some other part of the file.
    if (state.decodedValue < 1 || state.decodedValue > state.cityRecordCount) return LookupEnd::NotFound;
    std::int32_t city = state.decodedValue;
    std::array<char, CityStateBytes + 1> cityState{};
    std::array<char, CityNameBytes + 1> name{};
    std::array<char, CityKeyBytes> bytes;
    // One read fetches the state and the name behind it. A short read ends here, before the
    // current city changes.
    if (readBytesAt(state.dataFileHandle, cityRecordOffset(state.zipRecordCount, city), bytes.data(), CityKeyBytes) !=
        CityKeyBytes)
        return LookupEnd::FileError;
    std::memcpy(cityState.data(), bytes.data(), CityStateBytes);
    std::memcpy(name.data(), bytes.data() + CityStateBytes, CityNameBytes);

    state.currentCityIndex = city;
    std::memcpy(state.cityText.data(), name.data(), CityNameBytes);
    trimCityText();
    console::setCursor(FieldColumn, CityRow);
    console::printCellsAtCursor(state.cityText.data(), state.cityLength);
    console::setCursor(FieldColumn, StateRow);
    console::printCellsAtCursor(cityState.data(), CityStateBytes);
    state.stateLength = StateCapacity;
    std::memcpy(state.stateText.data(), cityState.data(), CityStateBytes);
    drawNavButtons(NavBoth);
    return LookupEnd::CityShown;
}

}  // namespace

void lookUpZip() {
    LookupEnd result = LookupEnd::FileError;
    if (openDataFile() != DataFileOpen::Refused) {
        state.decodedValue = 0;
        // Builds the number from the left, so 01237 gives 1237. The characters are not checked
        // here: zipText must already hold ZipCapacity digits.
        for (std::int16_t k = 0; k < ZipCapacity; ++k) state.decodedValue = state.decodedValue * 10 + (state.zipText[k] - '0');
        Code key = encodeCode(state.decodedValue);
        Code cityIndex{};
        SearchOutcome outcome = searchZipRanges(openFileReader(), formDataShape(), key, state.zipProbeIndex, cityIndex);
        result = outcome == SearchOutcome::Found ? showCityOfRange(cityIndex) : endOfFailedSearch(outcome);
        closeFile(state.dataFileHandle);
    }
    if (result != LookupEnd::CityShown) showCityMessage(messageFor(result));
}

}  // namespace havrel
