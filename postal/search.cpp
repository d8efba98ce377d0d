// Both searches halve the range of records still possible at each probe, so
// they cost one seek and one short read per halving, and they never probe
// slot 0 (a count) or a slot past the last record of their table.
#include "postal/search.h"

#include "app/form_state.h"
#include "postal/file_io.h"

namespace havrel {

SearchOutcome searchZipRanges(const Code& key, Code& cityIndex) {
    std::int32_t low = 1;
    std::int32_t high = state.zipRecordCount;
    bool found = false;
    while (low <= high) {
        state.zipProbeIndex = low + (high - low) / 2;
        std::array<std::uint8_t, 2 * CodeBytes> range;
        seekTo(state.dataFileHandle, zipRecordOffset(state.zipProbeIndex));
        if (readBytes(state.dataFileHandle, range.data(), 2 * CodeBytes) != 2 * CodeBytes)
            return SearchOutcome::ReadFailed;
        const std::uint8_t* start = range.data() + ZipRangeStartOffset;
        const std::uint8_t* end = range.data() + ZipRangeEndOffset;
        std::int16_t againstStart = compareNoCase(key.data(), start, CodeBytes);
        if (againstStart >= 0 && compareNoCase(key.data(), end, CodeBytes) <= 0) {
            // The probe goes on all the same: should ranges overlap, the one
            // probed last is the one used.
            if (readBytes(state.dataFileHandle, cityIndex.data(), CodeBytes) != CodeBytes)
                return SearchOutcome::ReadFailed;
            found = true;
        }
        if (againstStart >= 0) {
            low = state.zipProbeIndex + 1;
        } else {
            high = state.zipProbeIndex - 1;
        }
    }
    return found ? SearchOutcome::Found : SearchOutcome::NotFound;
}

SearchOutcome searchCities(const char* key, std::int16_t keyLength, std::int32_t& match, CityKey& record,
                           Code& zipIndex) {
    std::int32_t low = 1;
    std::int32_t high = state.cityRecordCount;
    bool found = false;
    CityKey probe{};
    while (low <= high) {
        state.currentCityIndex = low + (high - low) / 2;
        seekTo(state.dataFileHandle, cityRecordOffset(state.zipRecordCount, state.currentCityIndex));
        if (readBytes(state.dataFileHandle, probe.data(), CityKeyBytes) != CityKeyBytes)
            return SearchOutcome::ReadFailed;
        std::int16_t order = compareNoCase(key, probe.data(), keyLength);
        if (order == 0) {
            // A match moves on toward lower records: the first of the run wins.
            if (readBytes(state.dataFileHandle, zipIndex.data(), CodeBytes) != CodeBytes)
                return SearchOutcome::ReadFailed;
            found = true;
            match = state.currentCityIndex;
            record = probe;
        }
        if (order > 0) {
            low = state.currentCityIndex + 1;
        } else {
            high = state.currentCityIndex - 1;
        }
    }
    return found ? SearchOutcome::Found : SearchOutcome::NotFound;
}

}  // namespace havrel
