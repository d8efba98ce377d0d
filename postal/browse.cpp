#include <cstring>

#include "app/form_state.h"
#include "app/mouse_service.h"
#include "console/screen.h"
#include "form/editors.h"
#include "form/geometry.h"
#include "form/nav_buttons.h"
#include "postal/city_field.h"
#include "postal/data_file.h"
#include "postal/file_io.h"
#include "postal/lookups.h"

namespace havrel {
namespace {

// Reads the record at the browse position and shows it; false when it
// cannot be read or names no zip range record.
bool readAndShowRecord() {
    std::array<char, CityStateBytes> cityState;
    std::array<char, CityNameBytes> name;
    Code zipIndex;
    // State, name and zip index in one read.
    std::array<char, CityRecordBytes> bytes;
    if (readBytesAt(state.dataFileHandle, cityRecordOffset(state.zipRecordCount, state.currentCityIndex),
                    bytes.data(), CityRecordBytes) != CityRecordBytes)
        return false;
    std::memcpy(cityState.data(), bytes.data(), CityStateBytes);
    std::memcpy(name.data(), bytes.data() + CityStateBytes, CityNameBytes);
    std::memcpy(zipIndex.data(), bytes.data() + CityZipIndexOffset, CodeBytes);
    if (readZipOfCity(zipIndex) != ZipOfCity::Found) return false;

    std::memcpy(state.stateText.data(), cityState.data(), CityStateBytes);
    state.stateText[StateCapacity] = 0;
    std::memcpy(state.cityText.data(), name.data(), CityNameBytes);
    state.cityText[CityCapacity] = 0;
    // The whole 18 characters, trailing spaces too, over any longer name.
    console::setCursor(FieldColumn, CityRow);
    console::printCellsAtCursor(state.cityText.data(), CityCapacity);
    console::setCursor(FieldColumn, StateRow);
    console::printCellsAtCursor(state.stateText.data(), StateCapacity);
    trimCityText();
    state.stateLength = StateCapacity;
    showZipOfCity();
    return true;
}

}  // namespace

void showCityRecord() {
    DataFileOpen opened = openDataFile();
    // The old record number means nothing in a new file: browsing starts
    // over at its first city, whichever way the step went.
    if (opened == DataFileOpen::TakenUp) state.currentCityIndex = 1;
    bool shown = opened != DataFileOpen::Refused && readAndShowRecord();
    closeFile(state.dataFileHandle);
    if (!shown) {
        // Never leave the last city standing as if it were this record's.
        console::setCursor(FieldColumn, CityRow);
        console::printPlain("                  ");
        console::setCursor(FieldColumn, StateRow);
        console::printPlain("  ");
        state.cityLength = 0;
        state.stateLength = 0;
        showCityMessage(FileErrorMessage);
    }
    placeCursorInFocusedField();
    // The step was taken, readable or not, so neither direction is barred:
    // a look left disabled by an earlier refusal would now be wrong.
    drawNavButtons(NavBoth);
    // One step per click: hold here until the left button is let go.
    if (state.mouseEnabled == 1) {
        while (state.mouseLeftDown == 1) mouseService(MousePoll);
    }
}

void browsePrevious() {
    if (state.zipLength != ZipCapacity) {
        drawNavButtons(NavNone);
        return;
    }
    if (state.currentCityIndex - 1 > 0) {
        --state.currentCityIndex;
        showCityRecord();
    } else {
        drawNavButtons(NavNoPrevious);
    }
}

void browseNext() {
    if (state.zipLength != ZipCapacity) {
        drawNavButtons(NavNone);
        return;
    }
    if (state.currentCityIndex + 1 <= state.cityRecordCount) {
        ++state.currentCityIndex;
        showCityRecord();
    } else {
        drawNavButtons(NavNoNext);
    }
}

}  // namespace havrel
