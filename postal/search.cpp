#include "postal/search.h"

namespace havrel {

// A bisection: it halves the records still possible at each probe and never
// probes slot 0 (a count) or a slot past the last record.
SearchOutcome searchZipRanges(const DataReader& reader, const DataShape& shape, const Code& key,
                              std::int32_t& probe, Code& cityIndex) {
    std::int32_t low = 1;
    std::int32_t high = shape.zipRecordCount;
    bool found = false;
    while (low <= high) {
        probe = low + (high - low) / 2;
        std::array<std::uint8_t, ZipRecordBytes> range;
        if (readAt(reader, zipRecordOffset(probe), range.data(), ZipRecordBytes) != ZipRecordBytes)
            return SearchOutcome::ReadFailed;
        const std::uint8_t* start = range.data() + ZipRangeStartOffset;
        const std::uint8_t* end = range.data() + ZipRangeEndOffset;
        std::int16_t againstStart = compareNoCase(key.data(), start, CodeBytes);
        if (againstStart >= 0 && compareNoCase(key.data(), end, CodeBytes) <= 0) {
            // The probe goes on all the same: should ranges overlap, the one
            // probed last is the one used.
            for (std::int32_t k = 0; k < CodeBytes; ++k) cityIndex[k] = range[ZipCityIndexOffset + k];
            found = true;
        }
        if (againstStart >= 0) {
            low = probe + 1;
        } else {
            high = probe - 1;
        }
    }
    return found ? SearchOutcome::Found : SearchOutcome::NotFound;
}

SearchOutcome searchCities(const DataReader& reader, const DataShape& shape, const char* key,
                           std::int16_t keyLength, std::int32_t& probe, std::int32_t& match, CityKey& record,
                           Code& zipIndex) {
    const std::int32_t count = shape.cityRecordCount;
    if (count < 1) return SearchOutcome::NotFound;
    std::int32_t step = count / 2 + 1;
    probe = step;
    bool found = false;
    bool lastPass = false;
    std::array<char, CityRecordBytes> bytes;
    while (!lastPass) {
        if (step == 1) lastPass = true;
        std::int32_t previous = probe;
        std::int16_t order = 1;  // the slot past the last record: the key sorts after it
        if (probe <= count) {
            if (readAt(reader, cityRecordOffset(shape.zipRecordCount, probe), bytes.data(), CityRecordBytes) !=
                CityRecordBytes)
                return SearchOutcome::ReadFailed;
            order = compareNoCase(key, bytes.data(), keyLength);
        }
        if (order == 0) {
            found = true;
            match = probe;
            for (std::int32_t k = 0; k < CityKeyBytes; ++k) record[k] = bytes[k];
            record[CityKeyBytes] = 0;
            for (std::int32_t k = 0; k < CodeBytes; ++k)
                zipIndex[k] = static_cast<std::uint8_t>(bytes[CityZipIndexOffset + k]);
        }
        // A match moves on toward lower records: the first of the run wins.
        probe = order > 0 ? previous + step / 2 : previous - step / 2;
        step -= step / 2;
    }
    return found ? SearchOutcome::Found : SearchOutcome::NotFound;
}

bool readCityRecord(const DataReader& reader, const DataShape& shape, std::int32_t j, CityRecord& record) {
    if (j < 1 || j > shape.cityRecordCount) return false;
    return readAt(reader, cityRecordOffset(shape.zipRecordCount, j), record.data(), CityRecordBytes) ==
           CityRecordBytes;
}

ZipOfCity readZipOfCity(const DataReader& reader, const DataShape& shape, const Code& zipIndex, std::int32_t& zip) {
    std::int32_t index = codeValue(zipIndex.data());
    if (index < 1 || index > shape.zipRecordCount) return ZipOfCity::NoSuchRecord;
    Code start;
    if (readAt(reader, zipRecordOffset(index), start.data(), CodeBytes) != CodeBytes) return ZipOfCity::ReadFailed;
    zip = codeValue(start.data());
    // Five digits or it is no ZIP code.
    if (zip < 0 || zip > MaxZipCode) return ZipOfCity::NoSuchRecord;
    return ZipOfCity::Found;
}

}  // namespace havrel
