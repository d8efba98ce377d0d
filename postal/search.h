// The two halving searches over the data file and the reads that go with
// them, shared by the form's lookups and by the keru tool. They read through
// a DataReader, know the file's shape from its counts, and keep their probe
// in a record number the caller owns, so that the form probes in its own
// state record.
#pragma once

#include <array>
#include <cstdint>

#include "postal/data_format.h"
#include "postal/data_reader.h"
#include "postal/data_shape.h"

namespace havrel {

enum class SearchOutcome { Found, NotFound, ReadFailed };

// Looks for the zip range record whose range holds key (a ZIP code's code
// bytes), with probe as the record number probed. On Found, cityIndex holds
// the code of that record's city index. One read per probe, of the whole
// record.
SearchOutcome searchZipRanges(const DataReader& reader, const DataShape& shape, const Code& key,
                              std::int32_t& probe, Code& cityIndex);

// The first 20 bytes of a city record (state and name) and a zero after them.
using CityKey = std::array<char, CityKeyBytes + 1>;

// Looks for the first city record whose first keyLength bytes agree with key
// under compareNoCase, with probe as the record number probed. The probes
// follow one fixed sequence: the step starts at N2 / 2 + 1 and the probe with
// it; each pass moves the probe by step / 2, up when the key sorts after the
// record, down otherwise (a match too), and takes step / 2 off the step; the
// pass with step 1 is the last. The last match probed wins. For even N2 the
// sequence can reach slot N2 + 1, past the last record: that slot is not
// read, the key counts as sorting after it, and so probe ends there.
// On Found, match is the record number, record its state and name, zipIndex
// the code of its zip index. probe is left at the last record probed.
// One read per probe, of the whole record.
SearchOutcome searchCities(const DataReader& reader, const DataShape& shape, const char* key,
                           std::int16_t keyLength, std::int32_t& probe, std::int32_t& match, CityKey& record,
                           Code& zipIndex);

// The 23 bytes of one city record.
// City record j whole; false when j names no record or it cannot be read.
using CityRecord = std::array<char, CityRecordBytes>;
bool readCityRecord(const DataReader& reader, const DataShape& shape, std::int32_t j, CityRecord& record);

// The ZIP code a city's zip index names: the start of that zip range record.
// NoSuchRecord when the index names no record or the start is no five-digit
// code.
enum class ZipOfCity { Found, NoSuchRecord, ReadFailed };
ZipOfCity readZipOfCity(const DataReader& reader, const DataShape& shape, const Code& zipIndex, std::int32_t& zip);

}  // namespace havrel
