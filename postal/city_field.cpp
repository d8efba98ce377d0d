#include "postal/city_field.h"

#include <cstdio>
#include <cstring>

#include "app/form_state.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "postal/file_io.h"

namespace havrel {

void showCityMessage(const char* text) {
    console::setCursor(FieldColumn, CityRow);
    console::setTextAttribute(attr::Message);
    console::printAtCursor("%s", text);
    console::setTextAttribute(attr::FieldText);
    // A typed name longer than the message would show through after it.
    for (auto at = static_cast<std::int16_t>(std::strlen(text)); at < CityCapacity; ++at) console::printPlain(" ");
}

ZipOfCity readZipOfCity(const Code& zipIndex) {
    std::memcpy(state.codeScratch.data(), zipIndex.data(), CodeBytes);
    decodeCode();
    if (state.decodedValue < 1 || state.decodedValue > state.zipRecordCount) return ZipOfCity::NoSuchRecord;
    Code rangeStart;
    if (readBytesAt(state.dataFileHandle, zipRecordOffset(state.decodedValue), rangeStart.data(), CodeBytes) !=
        CodeBytes)
        return ZipOfCity::ReadFailed;
    std::memcpy(state.codeScratch.data(), rangeStart.data(), CodeBytes);
    decodeCode();
    // Five digits or it is no ZIP code: the field has room for no more.
    if (state.decodedValue < 0 || state.decodedValue > MaxZipCode) return ZipOfCity::NoSuchRecord;
    return ZipOfCity::Found;
}

DataReader openFileReader() { return handleReader(state.dataFileHandle); }

DataShape formDataShape() { return {state.zipRecordCount, state.cityRecordCount}; }

void trimCityText() {
    state.scanIndex = CityCapacity;
    while (state.scanIndex > 0 && state.cityText[state.scanIndex - 1] == ' ') --state.scanIndex;
    state.cityText[state.scanIndex] = 0;
    state.cityLength = state.scanIndex;
}

void showZipOfCity() {
    console::setCursor(FieldColumn, ZipRow);
    console::printAtCursor("%05ld", static_cast<long>(state.decodedValue));
    // readZipOfCity keeps the value to five digits; the wider buffer only
    // spares the formatter a truncation.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05ld", static_cast<long>(state.decodedValue));
    std::memcpy(state.zipText.data(), digits, ZipCapacity);
    state.zipText[ZipCapacity] = 0;
    state.zipLength = ZipCapacity;
}

}  // namespace havrel
