#include "postal/search.h"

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

// compareNoCase with a key already folded: only the other's bytes are.
inline std::int16_t compareFolded(const char* folded, const std::uint8_t* other, std::int16_t count) {
    auto* left = reinterpret_cast<const std::uint8_t*>(folded);
    for (std::int16_t k = 0; k < count; ++k) {
        if (left[k] == 0) return static_cast<std::int16_t>(0 - other[k]);
        int r = other[k] >= 'a' && other[k] <= 'z' ? other[k] - ('a' - 'A') : other[k];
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
    while (!lastPass) {
        if (step == 1) lastPass = true;
        std::int32_t previous = probe;
        std::int16_t order = 1;  // the slot past the last record: the key sorts after it
        const std::uint8_t* bytes = nullptr;
        if (probe <= count) {
            const std::int64_t offset = cityRecordOffset(shape.zipRecordCount, probe);
            if (table) {
                bytes = table + offset;
                order = compareFolded(folded.data(), bytes, keyLength);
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
