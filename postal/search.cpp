#include "postal/search.h"

#include <bit>
#include <cstring>

namespace havrel {

namespace {

// A code's three bytes as one number that orders as they do.
inline std::uint32_t codeNumber(const std::uint8_t* bytes) {
    static_assert(CodeBytes == 3, "a code is three bytes");
    return std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
}

// Whether compareNoCase(key, other, CodeBytes) orders as the plain bytes do,
// whatever the other bytes: no zero byte ends the key early, and no key byte
// lies between 'A' and 'z', where folding the other's small letters could
// turn an order around or make two bytes equal. A key made by encodeCode
// (bytes 126 to 172) is such a key.
bool ordersAsBytes(const Code& key) {
    for (std::uint8_t byte : key)
        if (byte == 0 || (byte >= 'A' && byte <= 'z')) return false;
    return true;
}

// The whole zip range table where it lies, when the reader holds all of it
// in memory; null otherwise, and each probe is read on its own.
const std::uint8_t* zipTableInPlace(const DataReader& reader, const DataShape& shape) {
    const DataBytes* memory = reader.inMemory;
    if (!memory || shape.zipRecordCount < 1) return nullptr;
    return zipRecordOffset(shape.zipRecordCount) + ZipRecordBytes <= memory->size ? memory->data : nullptr;
}

// A word of eight bytes with each small ASCII letter made a capital, as
// compareNoCase folds them; no other byte changes.
inline std::uint64_t foldWord(std::uint64_t word) {
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = 0x8080808080808080;
    const std::uint64_t low7 = word & ~Highs;
    const std::uint64_t fromA = low7 + Ones * (0x80 - 'a');      // high bit set where low7 >= 'a'
    const std::uint64_t pastZ = low7 + Ones * (0x80 - 'z' - 1);  // high bit set where low7 > 'z'
    const std::uint64_t small = fromA & ~pastZ & ~word & Highs;
    return word - (small >> 2);  // 0x80 >> 2 is the 0x20 between a small letter and its capital
}

// The first of the first keyEnd bytes where a folded key and a record's
// key differ, once folded, or keyEnd: eight bytes at a time, the last eight
// overlapping those already compared. Both hold a record's bytes, at least
// keyEnd and at least eight.
inline std::int16_t firstDifference(const std::uint8_t* left, const std::uint8_t* other, std::int16_t keyEnd) {
    static_assert(CityRecordBytes >= 8, "a record holds a word");
    auto differAt = [&](std::int16_t at) {
        std::uint64_t mine;
        std::uint64_t theirs;
        std::memcpy(&mine, left + at, sizeof mine);
        std::memcpy(&theirs, other + at, sizeof theirs);
        return mine ^ foldWord(theirs);
    };
    if (keyEnd < 8) {
        const std::uint64_t differ = differAt(0) & ((std::uint64_t{1} << (8 * keyEnd)) - 1);
        return differ ? static_cast<std::int16_t>(std::countr_zero(differ) / 8) : keyEnd;
    }
    std::int16_t k = 0;
    for (; k + 8 <= keyEnd; k = static_cast<std::int16_t>(k + 8))
        if (const std::uint64_t differ = differAt(k)) return static_cast<std::int16_t>(k + std::countr_zero(differ) / 8);
    if (k < keyEnd) {
        const auto last = static_cast<std::int16_t>(keyEnd - 8);
        if (const std::uint64_t differ = differAt(last))
            return static_cast<std::int16_t>(last + std::countr_zero(differ) / 8);
    }
    return keyEnd;
}

// compareNoCase with a key already folded: only the other's bytes are.
// keyEnd is where the key's first zero byte lies, or count (both at most a
// record's bytes), and other is a whole record in memory.
inline std::int16_t compareFolded(const char* folded, std::int16_t keyEnd, const std::uint8_t* other,
                                  std::int16_t count) {
    auto* left = reinterpret_cast<const std::uint8_t*>(folded);
    auto fold = [](std::uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : int{byte}; };
    if constexpr (std::endian::native == std::endian::little) {
        const std::int16_t k = firstDifference(left, other, keyEnd);
        if (k < keyEnd) return static_cast<std::int16_t>(left[k] - fold(other[k]));
        return keyEnd < count ? static_cast<std::int16_t>(0 - other[keyEnd]) : std::int16_t{0};
    }
    for (std::int16_t k = 0; k < count; ++k) {
        if (left[k] == 0) return static_cast<std::int16_t>(0 - other[k]);
        const int r = fold(other[k]);
        if (left[k] != r) return static_cast<std::int16_t>(left[k] - r);
    }
    return 0;
}

// The whole city table where it lies, when the reader holds all of it in
// memory; null otherwise.
const std::uint8_t* cityTableInPlace(const DataReader& reader, const DataShape& shape) {
    const DataBytes* memory = reader.inMemory;
    if (!memory || shape.cityRecordCount < 1) return nullptr;
    const std::int64_t end = cityRecordOffset(shape.zipRecordCount, shape.cityRecordCount) + CityRecordBytes;
    return end <= memory->size ? memory->data : nullptr;
}

// searchZipRanges over a table in memory with a key that orders as its
// bytes: the same probes in the same order and the same answer, with each
// range's ends read as numbers and nothing copied until the last probe.
// The ranges' ends are read four bytes at a time (the fourth byte is the
// next field of the same record), and the halving takes no branch.
SearchOutcome searchZipTableInPlace(const std::uint8_t* table, std::int32_t count, std::uint32_t keyNumber,
                                    std::int32_t& probe, Code& cityIndex) {
    static_assert(ZipRangeEndOffset + 4 <= ZipRecordBytes, "a range's end is followed by a byte of its record");
    auto number = [](const std::uint8_t* bytes) {
        std::uint32_t word;
        std::memcpy(&word, bytes, sizeof word);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
        return word >> 8;
    };
    std::int32_t low = 1;
    std::int32_t high = count;
    std::int32_t matched = 0;
    while (low <= high) {
        probe = low + (high - low) / 2;
        const std::uint8_t* range = table + zipRecordOffset(probe);
        const bool atOrAfterStart = keyNumber >= number(range + ZipRangeStartOffset);
        // Should ranges overlap, the one probed last is the one used.
        if (atOrAfterStart && keyNumber <= number(range + ZipRangeEndOffset)) matched = probe;
        low = atOrAfterStart ? probe + 1 : low;
        high = atOrAfterStart ? high : probe - 1;
    }
    if (matched == 0) return SearchOutcome::NotFound;
    const std::uint8_t* range = table + zipRecordOffset(matched);
    for (std::int32_t k = 0; k < CodeBytes; ++k) cityIndex[k] = range[ZipCityIndexOffset + k];
    return SearchOutcome::Found;
}

}  // namespace

// A bisection: it halves the records still possible at each probe and never
// probes slot 0 (a count) or a slot past the last record.
SearchOutcome searchZipRanges(const DataReader& reader, const DataShape& shape, const Code& key,
                              std::int32_t& probe, Code& cityIndex) {
    const bool plainKey = ordersAsBytes(key);
    const std::uint32_t keyNumber = codeNumber(key.data());
    auto compareKey = [&](const std::uint8_t* code) -> int {
        if (!plainKey) return compareNoCase(key.data(), code, CodeBytes);
        std::uint32_t other = codeNumber(code);
        return keyNumber < other ? -1 : keyNumber > other ? 1 : 0;
    };
    const std::uint8_t* table = zipTableInPlace(reader, shape);
    if (table && plainKey) return searchZipTableInPlace(table, shape.zipRecordCount, keyNumber, probe, cityIndex);
    std::int32_t low = 1;
    std::int32_t high = shape.zipRecordCount;
    bool found = false;
    while (low <= high) {
        probe = low + (high - low) / 2;
        std::array<std::uint8_t, ZipRecordBytes> buffer;
        const std::uint8_t* range = table ? table + zipRecordOffset(probe)
                                          : bytesAt(reader, zipRecordOffset(probe), buffer.data(), ZipRecordBytes);
        if (!range) return SearchOutcome::ReadFailed;
        const std::uint8_t* start = range + ZipRangeStartOffset;
        const std::uint8_t* end = range + ZipRangeEndOffset;
        int againstStart = compareKey(start);
        if (againstStart >= 0 && compareKey(end) <= 0) {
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
    std::array<std::uint8_t, CityRecordBytes> buffer;
    const std::uint8_t* table = keyLength <= CityRecordBytes ? cityTableInPlace(reader, shape) : nullptr;
    // The key folded once, not at every probe: compareNoCase(folded, b)
    // gives what compareNoCase(key, b) gives, as folding makes no zero byte.
    std::array<char, CityRecordBytes> folded{};
    if (table)
        for (std::int16_t k = 0; k < keyLength; ++k)
            folded[static_cast<std::size_t>(k)] = key[k] >= 'a' && key[k] <= 'z' ? static_cast<char>(key[k] - ('a' - 'A')) : key[k];
    std::int16_t keyEnd = 0;
    while (keyEnd < keyLength && folded[static_cast<std::size_t>(keyEnd)] != 0) ++keyEnd;
    while (!lastPass) {
        if (step == 1) lastPass = true;
        std::int32_t previous = probe;
        std::int16_t order = 1;  // the slot past the last record: the key sorts after it
        const std::uint8_t* bytes = nullptr;
        if (probe <= count) {
            const std::int64_t offset = cityRecordOffset(shape.zipRecordCount, probe);
            if (table) {
                bytes = table + offset;
                order = compareFolded(folded.data(), keyEnd, bytes, keyLength);
            } else {
                bytes = bytesAt(reader, offset, buffer.data(), CityRecordBytes);
                if (!bytes) return SearchOutcome::ReadFailed;
                order = compareNoCase(key, bytes, keyLength);
            }
        }
        if (order == 0) {
            found = true;
            match = probe;
            for (std::int32_t k = 0; k < CityKeyBytes; ++k) record[k] = static_cast<char>(bytes[k]);
            record[CityKeyBytes] = 0;
            for (std::int32_t k = 0; k < CodeBytes; ++k)
                zipIndex[k] = bytes[CityZipIndexOffset + k];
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
