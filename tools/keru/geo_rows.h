// The text of distances, and the rows of a batch of ZIP code pairs made
// straight from the lines read: what `keru distance -` spends its time on.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geo_file.h"

namespace keru::geo {

// Distances are written digit by digit, since printf's cost for each of
// thousands of rows would be most of a query's time.
inline constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* pairDigits(char* at, std::uint64_t value) {  // value < 100
    std::memcpy(at, DigitPairs + 2 * value, 2);
    return at + 2;
}

inline char* zipDigits(char* at, std::uint32_t zip) {
    *at++ = static_cast<char>('0' + zip / 10000 % 10);
    at = pairDigits(at, zip / 100 % 100);
    return pairDigits(at, zip % 100);
}

// A distance in hundredths of a mile or kilometre, rounded. Through a signed
// conversion, which is one instruction; no distance on the earth comes near
// its limit. The batch of pairs computes the same operations in the same
// order, four at a time, and must give the same value.
inline std::uint64_t hundredths(double angle, bool km) {
    return static_cast<std::uint64_t>(
        static_cast<std::int64_t>(angle * (km ? EarthRadiusKm : EarthRadiusMiles) * 100 + 0.5));
}

// WHOLE.HH, written at at; gives the end. The caller leaves eight bytes of
// room, as the text may be stored as one word. Inline: near writes a row for
// every ZIP code within its radius.
//
// Every distance on the earth has a whole part of at most five digits.
// Those, and the two of the hundredths, are made at once in one word, the
// first digit in its lowest byte: halves of four digits in 32-bit lanes,
// then pairs in 16-bit lanes, then digits in bytes, each step a division by
// a constant done as a multiplication in every lane (exact below 43,699 and
// 179 respectively, well above 9,999 and 99). The word is then shifted past
// the leading zeros, given its point and stored whole. A larger value is
// written by a loop, and one under 100 by the short way.
inline char* hundredthsDigits(char* at, std::uint64_t hundredths) {
    if (hundredths < 10'000) {  // under 100: most of what near writes, a table's pair or a digit
        std::uint64_t whole = hundredths / 100;
        if (whole < 10) {
            *at++ = static_cast<char>('0' + whole);
        } else {
            at = pairDigits(at, whole);
        }
        *at++ = '.';
        return pairDigits(at, hundredths % 100);
    }
    if (hundredths >= 10'000'000) {
        std::uint64_t whole = hundredths / 100;
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole > 0);
        while (n > 0) *at++ = digits[--n];
        *at++ = '.';
        return pairDigits(at, hundredths % 100);
    }
    std::uint64_t v = hundredths / 10000 | (hundredths % 10000) << 32;
    std::uint64_t q = ((v * 5243) >> 19) & 0x0000'007F'0000'007F;
    v = q | (v - q * 100) << 16;
    q = ((v * 103) >> 10) & 0x000F'000F'000F'000F;
    v = q | (v - q * 10) << 8;
    // Eight digits, the first always 0; the whole part is the first six,
    // of which at least the last is written.
    int zeros = std::countr_zero(v | std::uint64_t{1} << 40) / 8;
    std::uint64_t text = v + 0x3030'3030'3030'3030;
    std::uint64_t word = (text & 0xFFFF'FFFF'FFFF) >> (8 * zeros);
    word |= ('.' | (text >> 48) << 8) << (8 * (6 - zeros));
    std::memcpy(at, &word, 8);
    return at + 9 - zeros;
}


// A batch line of the usual shape is DDDDD DDDDD or DDDDD,DDDDD and a
// newline; its row is the line with commas for the split and the newline,
// then the distance and a newline.
inline constexpr std::size_t PairLineBytes = 12;
// The room to leave in out for each line given, and the bytes after the
// lines given that must be readable (their values do not matter).
inline constexpr std::size_t PairRowRoom = 24;
inline constexpr std::size_t PairLineSlack = 16;

// Where a batch finds each ZIP code's vector: a table made at start from
// the file's records, so that the vectors a batch reads, 12 bytes each with
// nothing between them, stay in the processor's cache with the index, where
// the records they come from (28 bytes each, over a megabyte in all) do not.
// entry = index[zip] (ZIP codes 0 to 99999) is 0 for a ZIP code without
// coordinates; else the vector's components are vectors[3 * entry] to
// vectors[3 * entry + 2]. Entry 0 is not used; the 2 bytes after the
// index and the 4 after the last vector are readable, so that an entry may
// be loaded as 32 bits and a vector as 16 bytes.
// Only the vectors of records that File::find gives are entered: sound
// ones (File::sound), of unit length, so every component is at most
// MostComponent from 0 and a difference of two fits 32 bits.
inline constexpr std::size_t PairTableZips = 100'000;
inline constexpr std::size_t PairTableMostEntries = 65'535;
inline constexpr std::int32_t MostComponent = static_cast<std::int32_t>(UnitScale) + 64;

struct PairTable {
    const std::uint16_t* index = nullptr;
    const std::int32_t* vectors = nullptr;
};

// The bytes of memory the table of file takes: the index, then the vectors.
std::size_t pairTableBytes(const File& file);

// Makes the table of file in memory, which is pairTableBytes(file) bytes
// long, zeroed and aligned for 32-bit words; false, and memory untouched,
// when the file has more records than an entry can number.
bool fillPairTable(const File& file, void* memory, PairTable& table);

struct PairRows {
    std::size_t lines = 0;  // lines answered, from the first
    std::size_t bytes = 0;  // bytes written to out
};

// Answers the lines at in, up to in + bytes, one row each into out, while
// they are of the usual shape and both of a line's ZIP codes have
// coordinates in the table; stops at the first line that is not, or that is
// not whole, which the caller answers the general way (and names what is
// wrong). Rows are the same as `keru distance ZIP ZIP` gives, byte for byte.
PairRows answerPairLines(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out);

// The ways answerPairLines chooses between, the widest the processor has:
// one for any processor; a wide one that takes sixteen distances at a time,
// four to a register, where it has AVX2 (wideAvailable); and the widest,
// thirty-two at a time, eight to a register, where it has AVX-512
// (widestAvailable). Each gives the others' rows. Where a way is not
// available, it is the portable one.
PairRows answerPairLinesPortable(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out);
PairRows answerPairLinesWide(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out);
PairRows answerPairLinesWidest(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out);
bool wideAvailable();
bool widestAvailable();

}  // namespace keru::geo
