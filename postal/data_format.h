// The data file keru.dat and its number code: what a reader of the file
// needs and nothing of the form.
//
// Every count, ZIP code and record number in the file is a three-byte code,
// most significant byte first, each byte a base-47 digit plus 126: valid bytes
// are 126 to 172 and the values 0 to 103822. Compared byte by byte as unsigned
// values, valid codes order as their numbers.
//
// Layout (N1 zip range records, N2 city records, both numbered from 1, a
// record's number being its slot in its table):
//   0                  3 bytes  N1
//   3                  6 bytes  unused
//   9 * i              9 bytes  zip range record i, i = 1..N1
//   9 * (N1 + 1)       3 bytes  N2
//   ... + 3           20 bytes  unused
//   ... + 23 * j      23 bytes  city record j, j = 1..N2
// A zip range record is start, end (inclusive) and the number of its city
// record. A city record is the two-letter state, the name space-padded to 18
// bytes, and the number of the zip range record whose start is the city's
// first ZIP code. Zip ranges ascend by start and never overlap; city records
// ascend by their first 20 bytes under compareNoCase.
#pragma once

#include <array>
#include <cstdint>

namespace havrel {

inline constexpr std::int32_t CodeBase = 47;
inline constexpr std::uint8_t CodeDigitOffset = 126;
inline constexpr std::int32_t CodeMaxValue = CodeBase * CodeBase * CodeBase - 1;  // 103822
inline constexpr std::int32_t CodeBytes = 3;

inline constexpr std::int32_t ZipRecordBytes = 9;
inline constexpr std::int32_t ZipRangeStartOffset = 0;
inline constexpr std::int32_t ZipRangeEndOffset = 3;
inline constexpr std::int32_t ZipCityIndexOffset = 6;

inline constexpr std::int32_t CityRecordBytes = 23;
inline constexpr std::int32_t CityStateBytes = 2;
inline constexpr std::int32_t CityNameBytes = 18;
inline constexpr std::int32_t CityKeyBytes = CityStateBytes + CityNameBytes;  // the ordering key
inline constexpr std::int32_t CityZipIndexOffset = CityKeyBytes;

inline constexpr std::int32_t MaxZipCode = 99999;

using Code = std::array<std::uint8_t, CodeBytes>;

// Offset of zip range record i, and of city record j (slot 0: the count).
constexpr std::int32_t zipRecordOffset(std::int32_t i) { return ZipRecordBytes * i; }
constexpr std::int32_t cityTableOffset(std::int32_t zipCount) { return ZipRecordBytes * (zipCount + 1); }
constexpr std::int32_t cityRecordOffset(std::int32_t zipCount, std::int32_t j) {
    return cityTableOffset(zipCount) + CityRecordBytes * j;
}
// Length of a file that holds exactly the two tables.
constexpr std::int64_t dataFileLength(std::int32_t zipCount, std::int32_t cityCount) {
    return std::int64_t{ZipRecordBytes} * (zipCount + 1) + std::int64_t{CityRecordBytes} * (cityCount + 1);
}

// The value of three code bytes. Bytes outside 126..172 are not refused: each
// digit is the byte less 126, wrapped into a signed 8-bit number.
std::int32_t codeValue(const std::uint8_t* bytes);

// The three code bytes of n; exact inverse of codeValue for 0..103822.
// Defined here so that a build, which codes three numbers a range, inlines it.
constexpr Code encodeCode(std::int32_t n) {
    const std::int32_t q0 = n / (CodeBase * CodeBase);
    const std::int32_t r = n - q0 * (CodeBase * CodeBase);
    const std::int32_t q1 = r / CodeBase;
    const std::int32_t d2 = r - q1 * CodeBase;
    return {static_cast<std::uint8_t>(q0 + CodeDigitOffset), static_cast<std::uint8_t>(q1 + CodeDigitOffset),
            static_cast<std::uint8_t>(d2 + CodeDigitOffset)};
}

// Compares count bytes with "a".."z" folded to capitals, bytes unsigned.
// A zero byte in a ends the comparison (result 0 - b[k]); negative when a
// sorts first, positive when b does.
// Defined here so that the searches, which compare at every probe, inline it.
inline std::int16_t compareNoCase(const void* a, const void* b, std::int16_t count) {
    auto fold = [](int byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; };
    auto* left = static_cast<const std::uint8_t*>(a);
    auto* right = static_cast<const std::uint8_t*>(b);
    for (std::int16_t k = 0; k < count; ++k) {
        if (left[k] == 0) return static_cast<std::int16_t>(0 - right[k]);
        int l = fold(left[k]);
        int r = fold(right[k]);
        if (l != r) return static_cast<std::int16_t>(l - r);
    }
    return 0;
}

}  // namespace havrel
