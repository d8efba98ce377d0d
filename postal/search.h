// The two halving searches over the data file, shared by the form's lookups
// and by the keru tool. Both read the file open in state.dataFileHandle and
// use state.zipRecordCount and state.cityRecordCount.
#pragma once

#include <array>
#include <cstdint>

#include "postal/code.h"

namespace havrel {

enum class SearchOutcome { Found, NotFound, ReadFailed };

// Looks for the zip range record whose range holds key (a ZIP code's code
// bytes), probing with state.zipProbeIndex. On Found, cityIndex holds the
// code of that record's city index.
SearchOutcome searchZipRanges(const Code& key, Code& cityIndex);

// The first 20 bytes of a city record (state and name) and a zero after them.
using CityKey = std::array<char, CityKeyBytes + 1>;

// Looks for the first city record whose first keyLength bytes agree with key
// under compareNoCase, probing with state.currentCityIndex. On Found, match is
// its record number, record its state and name, zipIndex the code of its zip
// index. state.currentCityIndex is left at the last record probed.
SearchOutcome searchCities(const char* key, std::int16_t keyLength, std::int32_t& match, CityKey& record,
                           Code& zipIndex);

}  // namespace havrel
