#include "geo_rows.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace keru::geo {

namespace {

// Lines are taken in runs: first every line of the run is read and its two
// table entries fetched, then the distances are computed, then the rows are
// written, so that the cache misses and the square roots of a run overlap
// instead of each pair waiting for the one before.
constexpr std::size_t Run = 32;

Vector vectorOf(const PairTable& table, std::uint32_t entry) {  // entry = index[zip] > 0
    Vector v;
    std::memcpy(&v, table.records + (entry - 1) * RecordBytes + RecordVectorAt, sizeof v);
    return v;
}

// Whether the twelve bytes at line are a usual line, and its two ZIP codes.
// The line is read as two words, bytes 0 to 7 and 4 to 11, and each ZIP
// code's five bytes tested at once: a byte is a digit when its high half is
// 3 and adding 6 does not carry out of its low half. The values are made by
// pairs of digits, then pairs of pairs.
bool pairLine(const char* line, std::uint32_t& a, std::uint32_t& b) {
    std::uint64_t first, last;
    std::memcpy(&first, line, 8);
    std::memcpy(&last, line + 4, 8);
    constexpr std::uint64_t Five = 0xFF'FFFF'FFFF, High = 0xF0F0F0F0F0, Zeros = 0x3030303030, Sixes = 0x0606060606;
    std::uint64_t da = first & Five, db = (last >> 16) & Five;
    std::uint64_t bad = ((da & High) ^ Zeros) | (((da + Sixes) & High) ^ Zeros) | ((db & High) ^ Zeros) |
                        (((db + Sixes) & High) ^ Zeros);
    char split = static_cast<char>(first >> 40), newline = static_cast<char>(last >> 56);
    if (bad != 0 || newline != '\n' || (split != ' ' && split != ',')) return false;
    // Five digits as the last five of eight, three zero digits before them;
    // the first digit is the lowest byte.
    auto value = [](std::uint64_t digits) {
        std::uint64_t v = (digits - Zeros) << 24;
        v = v * 10 + (v >> 8);  // even bytes: a pair of digits, 0 to 99
        constexpr std::uint64_t Pairs = 0x0000'00FF'0000'00FF;
        v = ((v & Pairs) * (100 + (1'000'000ULL << 32)) + ((v >> 16) & Pairs) * (1 + (10'000ULL << 32))) >> 32;
        return static_cast<std::uint32_t>(v);
    };
    a = value(da);
    b = value(db);
    return true;
}

// The row of a line: the line with commas for its split and newline, then
// the distance.
template <typename Hundredths>
char* writeRows(const char* in, const Hundredths* hundredths, std::size_t n, char* row) {
    for (std::size_t k = 0; k < n; ++k) {
        const char* line = in + k * PairLineBytes;
        std::memcpy(row, line, 8);
        std::memcpy(row + 8, line + 8, 4);
        row[5] = ',';
        row[11] = ',';
        row = hundredthsDigits(row + PairLineBytes, hundredths[k]);
        *row++ = '\n';
    }
    return row;
}

}  // namespace

bool fillPairTable(const File& file, std::uint16_t* index) {
    if (file.records > PairTableMostRecords) return false;
    auto unit = [](std::int32_t c) { return c >= -MostComponent && c <= MostComponent; };
    for (std::uint32_t i = 0; i < file.records; ++i) {
        Record r = file.record(i);
        if (r.located() && r.zip < PairTableZips && unit(r.at.x) && unit(r.at.y) && unit(r.at.z))
            index[r.zip] = static_cast<std::uint16_t>(i + 1);
    }
    return true;
}

PairRows answerPairLinesPortable(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out) {
    PairRows done;
    std::array<std::uint32_t, Run> a, b;
    std::array<std::uint64_t, Run> h;
    for (;;) {
        const char* at = in + done.lines * PairLineBytes;
        std::size_t most = std::min(Run, bytes / PairLineBytes - done.lines);
        std::size_t n = 0;
        std::uint32_t zipA, zipB;
        while (n < most && pairLine(at + n * PairLineBytes, zipA, zipB) && (a[n] = table.index[zipA]) != 0 &&
               (b[n] = table.index[zipB]) != 0) {
            __builtin_prefetch(table.records + (a[n] - 1) * RecordBytes + RecordVectorAt);
            __builtin_prefetch(table.records + (b[n] - 1) * RecordBytes + RecordVectorAt);
            ++n;
        }
        for (std::size_t k = 0; k < n; ++k) h[k] = hundredths(angleBetween(vectorOf(table, a[k]), vectorOf(table, b[k])), km);
        done.bytes = static_cast<std::size_t>(writeRows(at, h.data(), n, out + done.bytes) - out);
        done.lines += n;
        if (n < Run) return done;
    }
}

#if defined(__x86_64__)

namespace {

// A usual line read with SSE: one load of sixteen bytes (four past the
// line), its shape tested by comparisons, and the two ZIP codes gathered
// into two groups of eight digits (three zeros, then the five) whose values
// are made by multiply-adds: pairs, then groups of four, then the whole.
__attribute__((target("avx2"))) bool pairLineWide(const char* line, std::uint32_t& a, std::uint32_t& b) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
    __m128i isSplit = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
    __m128i isNewline = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
    unsigned shape = (static_cast<unsigned>(_mm_movemask_epi8(isDigit)) & 0x07DF) |
                     (static_cast<unsigned>(_mm_movemask_epi8(isSplit)) & 0x0020) |
                     (static_cast<unsigned>(_mm_movemask_epi8(isNewline)) & 0x0800);
    if (shape != 0x0FFF) return false;
    __m128i eight = _mm_shuffle_epi8(digits, _mm_setr_epi8(-1, -1, -1, 0, 1, 2, 3, 4, -1, -1, -1, 6, 7, 8, 9, 10));
    __m128i pairs = _mm_maddubs_epi16(eight, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
    __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    __m128i whole = _mm_madd_epi16(_mm_packus_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
    a = static_cast<std::uint32_t>(_mm_cvtsi128_si32(whole));
    b = static_cast<std::uint32_t>(_mm_extract_epi32(whole, 1));
    return true;
}

// The squared chords of four pairs, exactly as chordSquared makes them: the
// differences in 32-bit lanes (indexed vectors are unit vectors, so they
// fit), their squares as 64-bit products, x and z from the even lanes and y
// from the odd ones (the fourth lane, read past the vector, dropped), added.
__attribute__((target("avx2"))) __m256i chordsWide(const PairTable& table, const std::uint32_t* a,
                                                   const std::uint32_t* b) {
    auto difference = [&table](std::uint32_t p, std::uint32_t q) __attribute__((target("avx2"))) {
        auto load = [&table](std::uint32_t entry) __attribute__((target("avx2"))) {
            return _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(table.records + (entry - 1) * RecordBytes + RecordVectorAt));
        };
        return _mm_sub_epi32(load(p), load(q));
    };
    __m256i sums[2];
    for (int half = 0; half < 2; ++half) {
        __m256i d = _mm256_set_m128i(difference(a[2 * half + 1], b[2 * half + 1]), difference(a[2 * half], b[2 * half]));
        __m256i xz = _mm256_mul_epi32(d, d);
        __m256i odd = _mm256_srli_epi64(d, 32);
        __m256i y = _mm256_and_si256(_mm256_mul_epi32(odd, odd), _mm256_setr_epi64x(-1, 0, -1, 0));
        __m256i s = _mm256_add_epi64(xz, y);
        sums[half] = _mm256_add_epi64(s, _mm256_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    }
    // Pairs 0 and 1 are lanes 0 and 2 of the first, 2 and 3 of the second.
    return _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(sums[0], sums[1]), _MM_SHUFFLE(3, 1, 2, 0));
}

// Four squared chords to hundredths, by the very operations hundredths and
// angleOfChord do one at a time (no fused multiply-add, which would round
// differently): the chord converted exactly, its halves of 32 bits made
// doubles and added with one rounding, as a conversion rounds.
__attribute__((target("avx2"))) void hundredthsWide(__m256i c, bool km, std::int32_t* out) {
    const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
    const __m256i exponent52 = _mm256_set1_epi64x(0x4330'0000'0000'0000);
    __m256d low = _mm256_sub_pd(
        _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(c, _mm256_set1_epi64x(0xFFFF'FFFF)), exponent52)), two52);
    __m256d high = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(c, 32), exponent52)), two52);
    __m256d chord = _mm256_add_pd(_mm256_mul_pd(high, _mm256_set1_pd(4294967296.0)), low);
    __m256d half = _mm256_mul_pd(_mm256_sqrt_pd(chord), _mm256_set1_pd(1 / (2 * UnitScale)));
    __m256d x = _mm256_min_pd(half, _mm256_set1_pd(1.0));
    // asinOfUnit
    __m256d above = _mm256_cmp_pd(x, _mm256_set1_pd(0.5), _CMP_GT_OQ);
    __m256d folded = _mm256_sqrt_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), x), _mm256_set1_pd(0.5)));
    __m256d y = _mm256_blendv_pd(x, folded, above);
    __m256d z = _mm256_mul_pd(y, y);
    __m256d p = _mm256_set1_pd(0.027871289137110143);
    p = _mm256_sub_pd(_mm256_mul_pd(p, z), _mm256_set1_pd(0.0068220439806712628));
    for (double c : {0.015445133336819308, 0.010289641123624901, 0.014140941807431192, 0.017337192543712077, 0.022373010066676288, 0.030381917485400308, 0.044642857578717755, 0.07499999999726302, 0.16666666666666949})
        p = _mm256_add_pd(_mm256_mul_pd(p, z), _mm256_set1_pd(c));
    __m256d r = _mm256_add_pd(y, _mm256_mul_pd(_mm256_mul_pd(y, z), p));
    __m256d unfolded = _mm256_sub_pd(_mm256_set1_pd(std::numbers::pi / 2), _mm256_mul_pd(_mm256_set1_pd(2.0), r));
    // asinSeries, for the halves below SeriesBelow
    __m256d x2 = _mm256_mul_pd(half, half);
    __m256d t = _mm256_set1_pd(63.0 / 2816);
    for (double c : {35.0 / 1152, 5.0 / 112, 3.0 / 40, 1.0 / 6, 1.0})
        t = _mm256_add_pd(_mm256_set1_pd(c), _mm256_mul_pd(x2, t));
    __m256d series = _mm256_mul_pd(half, t);
    __m256d small = _mm256_cmp_pd(half, _mm256_set1_pd(SeriesBelow), _CMP_LT_OQ);
    __m256d angle = _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_blendv_pd(_mm256_blendv_pd(r, unfolded, above), series, small));
    // hundredths
    __m256d scaled = _mm256_mul_pd(_mm256_mul_pd(angle, _mm256_set1_pd(km ? EarthRadiusKm : EarthRadiusMiles)),
                                   _mm256_set1_pd(100.0));
    __m128i rounded = _mm256_cvttpd_epi32(_mm256_add_pd(scaled, _mm256_set1_pd(0.5)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), rounded);
}

// The texts of four distances, as hundredthsDigits makes one, each a word
// and its length: the same steps in 64-, 32- and 16-bit lanes of their own,
// the leading zeros counted by comparisons. Below 2^24, v / 10000 is
// (v * 13,743,896) >> 37 exactly.
__attribute__((target("avx2"))) void distanceTextsWide(const std::int32_t* hundredths, std::uint64_t* words,
                                                        std::uint64_t* lengths) {
    __m256i v = _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hundredths)));
    __m256i high = _mm256_srli_epi64(_mm256_mul_epu32(v, _mm256_set1_epi64x(13'743'896)), 37);
    __m256i low = _mm256_sub_epi64(v, _mm256_mul_epu32(high, _mm256_set1_epi64x(10000)));
    __m256i w = _mm256_or_si256(high, _mm256_slli_epi64(low, 32));
    __m256i q = _mm256_srli_epi32(_mm256_mullo_epi32(w, _mm256_set1_epi32(5243)), 19);
    w = _mm256_or_si256(q, _mm256_slli_epi32(_mm256_sub_epi32(w, _mm256_mullo_epi32(q, _mm256_set1_epi32(100))), 16));
    q = _mm256_srli_epi16(_mm256_mullo_epi16(w, _mm256_set1_epi16(103)), 10);
    w = _mm256_or_si256(q, _mm256_slli_epi16(_mm256_sub_epi16(w, _mm256_mullo_epi16(q, _mm256_set1_epi16(10))), 8));
    __m256i zeros = _mm256_set1_epi64x(1);
    for (long long bound : {1'000'000, 100'000, 10'000, 1'000})
        zeros = _mm256_sub_epi64(zeros, _mm256_cmpgt_epi64(_mm256_set1_epi64x(bound), v));
    __m256i text = _mm256_add_epi64(w, _mm256_set1_epi64x(0x3030'3030'3030'3030));
    __m256i shift = _mm256_slli_epi64(zeros, 3);
    __m256i word = _mm256_srlv_epi64(_mm256_and_si256(text, _mm256_set1_epi64x(0xFFFF'FFFF'FFFF)), shift);
    __m256i tail = _mm256_or_si256(_mm256_set1_epi64x('.'), _mm256_slli_epi64(_mm256_srli_epi64(text, 48), 8));
    word = _mm256_or_si256(word, _mm256_sllv_epi64(tail, _mm256_sub_epi64(_mm256_set1_epi64x(48), shift)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(words), word);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lengths), _mm256_sub_epi64(_mm256_set1_epi64x(9), zeros));
}

}  // namespace

bool wideAvailable() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) PairRows answerPairLinesWide(const PairTable& table, bool km, const char* in,
                                                               std::size_t bytes, char* out) {
    PairRows done;
    std::array<std::uint32_t, Run + 3> a, b;
    std::array<std::int32_t, Run> h;
    std::array<std::uint64_t, Run> words, lengths;
    for (;;) {
        const char* at = in + done.lines * PairLineBytes;
        std::size_t most = std::min(Run, bytes / PairLineBytes - done.lines);
        std::size_t n = 0;
        std::uint32_t zipA, zipB;
        while (n < most && pairLineWide(at + n * PairLineBytes, zipA, zipB) && (a[n] = table.index[zipA]) != 0 &&
               (b[n] = table.index[zipB]) != 0) {
            __builtin_prefetch(table.records + (a[n] - 1) * RecordBytes + RecordVectorAt);
            __builtin_prefetch(table.records + (b[n] - 1) * RecordBytes + RecordVectorAt);
            ++n;
        }
        std::size_t good = n;
        // The last group of four is filled up with the first pair.
        for (std::size_t k = n; k % 4 != 0; ++k) a[k] = a[0], b[k] = b[0];
        for (std::size_t k = 0; k < good; k += 4) {
            hundredthsWide(chordsWide(table, a.data() + k, b.data() + k), km, h.data() + k);
            distanceTextsWide(h.data() + k, words.data() + k, lengths.data() + k);
        }
        char* row = out + done.bytes;
        for (std::size_t k = 0; k < good; ++k) {
            const char* line = at + k * PairLineBytes;
            std::memcpy(row, line, 8);
            std::memcpy(row + 8, line + 8, 4);
            row[5] = ',';
            row[11] = ',';
            std::memcpy(row + PairLineBytes, &words[k], 8);
            row[PairLineBytes + lengths[k]] = '\n';
            row += PairLineBytes + lengths[k] + 1;
        }
        done.bytes = static_cast<std::size_t>(row - out);
        done.lines += good;
        if (good < Run) return done;
    }
}

#else

bool wideAvailable() { return false; }

PairRows answerPairLinesWide(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out) {
    return answerPairLinesPortable(table, km, in, bytes, out);
}

#endif

PairRows answerPairLines(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out) {
    static const bool wide = wideAvailable();
    return wide ? answerPairLinesWide(table, km, in, bytes, out) : answerPairLinesPortable(table, km, in, bytes, out);
}

}  // namespace keru::geo
