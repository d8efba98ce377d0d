#include "geo_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <initializer_list>

#if defined(__x86_64__)
// GCC 12's AVX-512 intrinsics pass an uninitialized value as the unused
// operand of every unmasked operation, and warn of it where they are
// inlined (GCC bug 105593, mended in GCC 13).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace keru::geo {

namespace {

// Lines are taken in runs: first every line of the run is read and its two
// table entries fetched, then the distances are computed, then the rows are
// written, so that the cache misses and the arithmetic of a run overlap
// instead of each pair waiting for the one before.
constexpr std::size_t Run = 32;

Vector vectorOf(const PairTable& table, std::uint32_t entry) {  // entry = index[zip] > 0
    return {table.vectors[3 * entry], table.vectors[3 * entry + 1], table.vectors[3 * entry + 2]};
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

std::size_t pairTableBytes(const File& file) {
    return PairTableZips * sizeof(std::uint16_t) + (std::size_t{file.records} + 1) * sizeof(Vector) + 4;
}

// A sound record's ZIP code is an index of the table, and its vector, of
// unit length, has every component within MostComponent of 0.
static_assert(MaxZip < PairTableZips);
static_assert(static_cast<double>(MostComponent) * MostComponent > static_cast<double>(UnitSquared + MostLengthError));

bool fillPairTable(const File& file, void* memory, PairTable& table) {
    if (file.records > PairTableMostEntries) return false;
    auto* index = static_cast<std::uint16_t*>(memory);
    auto* vectors = reinterpret_cast<std::int32_t*>(index + PairTableZips);
    // Only the records with coordinates that File::find gives, sound ones
    // its search ends at, are entered: a pair with any other ZIP code takes
    // the general way, whose look-up finds the fault and reports it.
    //
    // Every record of a valid file is sound, so the table is first made as
    // if each is, with the test made on the side: each record's vector is
    // written as the next entry and its ZIP code's slot of the index given
    // that entry, a record without coordinates (or with a ZIP code past the
    // index) writing instead to the first two bytes of entry 0, which is
    // never read as a vector, and leaving its vector to be written over by
    // the next. No branch then waits on the test, nor any address: records
    // without coordinates lie scattered among the rest, and a branch on each
    // would be a poor guess. Only when some record is not sound is the table
    // made again, that record left out.
    // The test is File::sound's, in one pass: the ZIP code before is the one
    // of the step before (none for the first), and after the last comes one
    // past every valid one. The slot is chosen by a mask, which the compiler
    // keeps as arithmetic where it would make a choice of two values a
    // branch again.
    const std::uint32_t records = file.records;
    const std::uint8_t* const first = file.base + file.recordsAt;
    // Whether File::find's binary search for record i's ZIP code ends at
    // record i. In a file where every record is sound the records ascend and
    // it always does; in a damaged one a sound record can lie out of the
    // search's way, or a ZIP code have a second sound record that the search
    // does not find, and the table must not answer what a single query
    // would not.
    auto searchEndsAt = [&](std::uint32_t i, std::uint32_t zip) {
        std::uint32_t low = 0, high = records;
        while (low < high) {
            std::uint32_t middle = low + (high - low) / 2;
            if (File::word(first + std::size_t{middle} * RecordBytes) < zip)
                low = middle + 1;
            else
                high = middle;
        }
        return low == i;
    };
    auto fill = [&](bool leaveOut) {
        std::uint32_t entries = 0;
        std::int64_t before = -1;
        bool allSound = true;
        for (std::uint32_t i = 0; i < records; ++i) {
            Record r = file.record(i);
            std::uint32_t after = i + 1 < records ? File::word(first + (std::size_t{i} + 1) * RecordBytes) : MaxZip + 1;
            bool sound = (before < std::int64_t{r.zip}) & (r.zip < after) & (r.zip <= MaxZip) &
                         (!r.located() | unitLength(r.at));
            before = r.zip;
            // A record without coordinates counts too: one out of order
            // leads the search astray, or damages a miss beside it.
            allSound &= sound;
            // Only the second pass, for a damaged file, searches.
            bool entered = r.located() & (r.zip <= MaxZip) & (!leaveOut || (sound && searchEndsAt(i, r.zip)));
            std::int32_t* at = vectors + 3 * (entries + 1);
            at[0] = r.at.x;
            at[1] = r.at.y;
            at[2] = r.at.z;
            std::uint32_t mask = 0u - static_cast<std::uint32_t>(entered);
            index[(r.zip & mask) | (static_cast<std::uint32_t>(PairTableZips) & ~mask)] =
                static_cast<std::uint16_t>(entries + 1);
            entries += static_cast<std::uint32_t>(entered);
        }
        return allSound;
    };
    if (!fill(false)) {
        std::memset(memory, 0, pairTableBytes(file));
        fill(true);
    }
    table = {index, vectors};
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

// The wide way computes Groups registers of four distances side by side,
// every step done in each register before the next step: one register's
// chain of square roots and polynomial steps is long, each step waiting on
// the one before, and four chains at once keep the processor's units busy
// where one leaves them idle most of the time.
constexpr std::size_t Groups = 4;
constexpr std::size_t Step = 4 * Groups;  // pairs computed together
static_assert(Run % Step == 0);

static_assert(std::size(AsinSeriesTerms) <= std::size(AsinTerms));  // the steps below take both

// Two usual lines read at once, with AVX2: the sixteen bytes at each (four
// past its end) in the two halves of one register, their shape tested by
// comparisons, and each line's two ZIP codes gathered into two groups of
// eight digits (three zeros, then the five) whose values are made by
// multiply-adds: pairs, then groups of four, then the whole. Gives how many
// of the two lines, from the first, are usual (0, 1 or 2); zips holds the
// first line's ZIP codes in [0] and [1], the second's in [4] and [5].
__attribute__((target("avx2"))) unsigned twoLines(const char* line, std::uint32_t* zips) {
    __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(line + PairLineBytes),
                                        reinterpret_cast<const __m128i*>(line));
    __m256i digits = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(9)), digits);
    __m256i isSplit =
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')));
    __m256i isNewline = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'));
    unsigned shape = (static_cast<unsigned>(_mm256_movemask_epi8(isDigit)) & 0x07DF'07DF) |
                     (static_cast<unsigned>(_mm256_movemask_epi8(isSplit)) & 0x0020'0020) |
                     (static_cast<unsigned>(_mm256_movemask_epi8(isNewline)) & 0x0800'0800);
    __m256i eight = _mm256_shuffle_epi8(digits, _mm256_setr_epi8(-1, -1, -1, 0, 1, 2, 3, 4, -1, -1, -1, 6, 7, 8, 9, 10,
                                                                -1, -1, -1, 0, 1, 2, 3, 4, -1, -1, -1, 6, 7, 8, 9, 10));
    __m256i pairs = _mm256_maddubs_epi16(eight, _mm256_set1_epi16(0x010A));   // 10, 1
    __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x0001'0064));  // 100, 1
    __m256i whole = _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), _mm256_set1_epi32(0x0001'2710));  // 10000, 1
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(zips), whole);
    if ((shape & 0xFFFF) != 0x0FFF) return 0;
    return shape == 0x0FFF'0FFF ? 2 : 1;
}

// The squared chords of four pairs, exactly as chordSquared makes them: the
// differences in 32-bit lanes (entered vectors are unit vectors, so they
// fit), their squares as 64-bit products, x and z from the even lanes and y
// from the odd ones (the fourth lane, read past the vector, dropped), added.
__attribute__((target("avx2"))) __m256i chordsWide(const PairTable& table, const std::uint32_t* a,
                                                   const std::uint32_t* b) {
    auto difference = [&table](std::uint32_t p, std::uint32_t q) __attribute__((target("avx2"))) {
        auto load = [&table](std::uint32_t entry) __attribute__((target("avx2"))) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.vectors + 3 * entry));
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

// Squared chords to hundredths, four to a register, by the very operations
// hundredths and angleOfChord do one at a time (no fused multiply-add, which
// would round differently): the chord converted exactly, its halves of 32
// bits made doubles and added with one rounding, as a conversion rounds;
// then asinOfUnit and asinSeries both, each lane keeping the one its half
// chord takes. Each step is done in every register before the next.
__attribute__((target("avx2"))) void hundredthsWide(const __m256i* chords, bool km, __m256i* hundredths) {
    const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
    const __m256i exponent52 = _mm256_set1_epi64x(0x4330'0000'0000'0000);
    __m256d half[Groups], above[Groups], y[Groups], z[Groups], p[Groups], x2[Groups], t[Groups];
#pragma GCC unroll 4
    for (std::size_t g = 0; g < Groups; ++g) {
        __m256i c = chords[g];
        __m256d low = _mm256_sub_pd(
            _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(c, _mm256_set1_epi64x(0xFFFF'FFFF)), exponent52)),
            two52);
        __m256d high = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(c, 32), exponent52)), two52);
        __m256d chord = _mm256_add_pd(_mm256_mul_pd(high, _mm256_set1_pd(4294967296.0)), low);
        half[g] = _mm256_mul_pd(_mm256_sqrt_pd(chord), _mm256_set1_pd(1 / (2 * UnitScale)));
    }
#pragma GCC unroll 4
    for (std::size_t g = 0; g < Groups; ++g) {
        __m256d x = _mm256_min_pd(half[g], _mm256_set1_pd(1.0));
        above[g] = _mm256_cmp_pd(x, _mm256_set1_pd(0.5), _CMP_GT_OQ);
        __m256d folded = _mm256_sqrt_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), x), _mm256_set1_pd(0.5)));
        y[g] = _mm256_blendv_pd(x, folded, above[g]);
        z[g] = _mm256_mul_pd(y[g], y[g]);
        p[g] = _mm256_set1_pd(AsinTerms[0]);
        x2[g] = _mm256_mul_pd(half[g], half[g]);
        t[g] = _mm256_set1_pd(AsinSeriesTerms[0]);
    }
    // asinOfUnit's polynomial and asinSeries's, step by step.
#pragma GCC unroll 10
    for (std::size_t k = 1; k < std::size(AsinTerms); ++k) {
#pragma GCC unroll 4
        for (std::size_t g = 0; g < Groups; ++g) p[g] = _mm256_add_pd(_mm256_mul_pd(p[g], z[g]), _mm256_set1_pd(AsinTerms[k]));
        if (k < std::size(AsinSeriesTerms)) {
#pragma GCC unroll 4
            for (std::size_t g = 0; g < Groups; ++g)
                t[g] = _mm256_add_pd(_mm256_set1_pd(AsinSeriesTerms[k]), _mm256_mul_pd(x2[g], t[g]));
        }
    }
#pragma GCC unroll 4
    for (std::size_t g = 0; g < Groups; ++g) {
        __m256d r = _mm256_add_pd(y[g], _mm256_mul_pd(_mm256_mul_pd(y[g], z[g]), p[g]));
        __m256d unfolded = _mm256_sub_pd(_mm256_set1_pd(std::numbers::pi / 2), _mm256_mul_pd(_mm256_set1_pd(2.0), r));
        __m256d series = _mm256_mul_pd(half[g], t[g]);
        __m256d small = _mm256_cmp_pd(half[g], _mm256_set1_pd(SeriesBelow), _CMP_LT_OQ);
        __m256d angle =
            _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_blendv_pd(_mm256_blendv_pd(r, unfolded, above[g]), series, small));
        __m256d scaled = _mm256_mul_pd(_mm256_mul_pd(angle, _mm256_set1_pd(km ? EarthRadiusKm : EarthRadiusMiles)),
                                       _mm256_set1_pd(100.0));
        hundredths[g] = _mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(_mm256_add_pd(scaled, _mm256_set1_pd(0.5))));
    }
}

// The texts of distances, as hundredthsDigits makes one, each a word and
// its length: the same steps in 64-bit lanes, then 16-bit ones, every
// register in turn; the leading zeros counted by comparisons. Below 2^24,
// v / 10000 is (v * 13,743,896) >> 37 exactly; then each half, below 10,000
// and alone in its 16-bit lane, is split by a high multiplication, and each
// pair of digits by a low one (exact below 43,699 and 179 respectively).
__attribute__((target("avx2"))) void distanceTextsWide(const __m256i* hundredths, std::uint64_t* words,
                                                        std::uint64_t* lengths) {
    __m256i w[Groups];
#pragma GCC unroll 4
    for (std::size_t g = 0; g < Groups; ++g) {
        __m256i v = hundredths[g];
        __m256i high = _mm256_srli_epi64(_mm256_mul_epu32(v, _mm256_set1_epi64x(13'743'896)), 37);
        __m256i low = _mm256_sub_epi64(v, _mm256_mul_epu32(high, _mm256_set1_epi64x(10000)));
        w[g] = _mm256_or_si256(high, _mm256_slli_epi64(low, 32));
    }
#pragma GCC unroll 4
    for (std::size_t g = 0; g < Groups; ++g) {
        __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(w[g], _mm256_set1_epi16(5243)), 3);
        w[g] = _mm256_or_si256(q, _mm256_slli_epi32(_mm256_sub_epi16(w[g], _mm256_mullo_epi16(q, _mm256_set1_epi16(100))), 16));
    }
#pragma GCC unroll 4
    for (std::size_t g = 0; g < Groups; ++g) {
        __m256i q = _mm256_srli_epi16(_mm256_mullo_epi16(w[g], _mm256_set1_epi16(103)), 10);
        w[g] = _mm256_or_si256(q, _mm256_slli_epi16(_mm256_sub_epi16(w[g], _mm256_mullo_epi16(q, _mm256_set1_epi16(10))), 8));
    }
#pragma GCC unroll 4
    for (std::size_t g = 0; g < Groups; ++g) {
        __m256i v = hundredths[g];
        __m256i zeros = _mm256_set1_epi64x(1);
        for (long long bound : {1'000'000, 100'000, 10'000, 1'000})
            zeros = _mm256_sub_epi64(zeros, _mm256_cmpgt_epi64(_mm256_set1_epi64x(bound), v));
        __m256i text = _mm256_add_epi64(w[g], _mm256_set1_epi64x(0x3030'3030'3030'3030));
        __m256i shift = _mm256_slli_epi64(zeros, 3);
        __m256i word = _mm256_srlv_epi64(_mm256_and_si256(text, _mm256_set1_epi64x(0xFFFF'FFFF'FFFF)), shift);
        __m256i tail = _mm256_or_si256(_mm256_set1_epi64x('.'), _mm256_slli_epi64(_mm256_srli_epi64(text, 48), 8));
        word = _mm256_or_si256(word, _mm256_sllv_epi64(tail, _mm256_sub_epi64(_mm256_set1_epi64x(48), shift)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + 4 * g), word);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lengths + 4 * g), _mm256_sub_epi64(_mm256_set1_epi64x(9), zeros));
    }
}

// The texts of Step distances, from the pairs of entries at a and b (the
// widest way's functions below take WidestStep).
__attribute__((target("avx2"), noinline)) void distancesWide(const PairTable& table, bool km, const std::uint32_t* a,
                                                             const std::uint32_t* b, std::uint64_t* words,
                                                             std::uint64_t* lengths) {
    __m256i chords[Groups], hundredths[Groups];
    for (std::size_t g = 0; g < Groups; ++g) chords[g] = chordsWide(table, a + 4 * g, b + 4 * g);
    hundredthsWide(chords, km, hundredths);
    distanceTextsWide(hundredths, words, lengths);
}

// The widest way does the wide way's steps eight distances to a register
// with AVX-512, in four registers side by side: half the instructions a
// distance, and twice the distances in flight. It also has an exact
// conversion of 64-bit integers to doubles and back, and a count of leading
// zeros, for what the wide way makes from 32-bit halves and comparisons.
constexpr std::size_t WidestGroups = 4;
constexpr std::size_t WidestStep = 8 * WidestGroups;  // pairs computed together
static_assert(Run % WidestStep == 0);

// The squared chords of eight pairs, as chordsWide makes four.
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd"))) __m512i chordsWidest(const PairTable& table,
                                                                                           const std::uint32_t* a,
                                                                                           const std::uint32_t* b) {
    auto difference = [&table](std::uint32_t p, std::uint32_t q)
                          __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd"))) {
        auto load = [&table](std::uint32_t entry)
                        __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd"))) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.vectors + 3 * entry));
        };
        return _mm_sub_epi32(load(p), load(q));
    };
    __m512i sums[2];
    for (int half = 0; half < 2; ++half) {
        const std::uint32_t* p = a + 4 * half;
        const std::uint32_t* q = b + 4 * half;
        __m512i d = _mm512_inserti64x4(
            _mm512_castsi256_si512(_mm256_set_m128i(difference(p[1], q[1]), difference(p[0], q[0]))),
            _mm256_set_m128i(difference(p[3], q[3]), difference(p[2], q[2])), 1);
        __m512i xz = _mm512_mul_epi32(d, d);
        __m512i odd = _mm512_srli_epi64(d, 32);
        __m512i y = _mm512_maskz_mul_epi32(0x55, odd, odd);  // the fourth lane of each pair dropped
        __m512i s = _mm512_add_epi64(xz, y);
        sums[half] = _mm512_add_epi64(s, _mm512_shuffle_epi32(s, _MM_PERM_BADC));
    }
    // Pair k's sum is in the even lanes: 0 to 3 of the first, 4 to 7 of the second.
    return _mm512_permutex2var_epi64(sums[0], _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), sums[1]);
}

// Half chords to hundredths, as hundredthsWide does; without the fold of
// asinOfUnit when no half chord of the step is above 1/2 (over 4,000 miles
// apart), where it changes nothing.
template <bool Fold>
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd"))) void hundredthsWidest(const __m512d* half,
                                                                                           bool km,
                                                                                           __m512i* hundredths) {
    __m512d y[WidestGroups], z[WidestGroups], p[WidestGroups], x2[WidestGroups], t[WidestGroups];
    __mmask8 above[WidestGroups] = {};
#pragma GCC unroll 4
    for (std::size_t g = 0; g < WidestGroups; ++g) {
        if constexpr (Fold) {
            __m512d x = _mm512_min_pd(half[g], _mm512_set1_pd(1.0));
            above[g] = _mm512_cmp_pd_mask(x, _mm512_set1_pd(0.5), _CMP_GT_OQ);
            __m512d folded = _mm512_sqrt_pd(_mm512_mul_pd(_mm512_sub_pd(_mm512_set1_pd(1.0), x), _mm512_set1_pd(0.5)));
            y[g] = _mm512_mask_blend_pd(above[g], x, folded);
        } else {
            y[g] = half[g];
        }
        z[g] = _mm512_mul_pd(y[g], y[g]);
        p[g] = _mm512_set1_pd(AsinTerms[0]);
        x2[g] = _mm512_mul_pd(half[g], half[g]);
        t[g] = _mm512_set1_pd(AsinSeriesTerms[0]);
    }
    for (std::size_t k = 1; k < std::size(AsinTerms); ++k) {
#pragma GCC unroll 4
        for (std::size_t g = 0; g < WidestGroups; ++g)
            p[g] = _mm512_add_pd(_mm512_mul_pd(p[g], z[g]), _mm512_set1_pd(AsinTerms[k]));
        if (k < std::size(AsinSeriesTerms)) {
#pragma GCC unroll 4
            for (std::size_t g = 0; g < WidestGroups; ++g)
                t[g] = _mm512_add_pd(_mm512_set1_pd(AsinSeriesTerms[k]), _mm512_mul_pd(x2[g], t[g]));
        }
    }
#pragma GCC unroll 4
    for (std::size_t g = 0; g < WidestGroups; ++g) {
        __m512d r = _mm512_add_pd(y[g], _mm512_mul_pd(_mm512_mul_pd(y[g], z[g]), p[g]));
        if constexpr (Fold) {
            __m512d unfolded = _mm512_sub_pd(_mm512_set1_pd(std::numbers::pi / 2), _mm512_mul_pd(_mm512_set1_pd(2.0), r));
            r = _mm512_mask_blend_pd(above[g], r, unfolded);
        }
        __m512d series = _mm512_mul_pd(half[g], t[g]);
        __mmask8 small = _mm512_cmp_pd_mask(half[g], _mm512_set1_pd(SeriesBelow), _CMP_LT_OQ);
        __m512d angle = _mm512_mul_pd(_mm512_set1_pd(2.0), _mm512_mask_blend_pd(small, r, series));
        __m512d scaled = _mm512_mul_pd(_mm512_mul_pd(angle, _mm512_set1_pd(km ? EarthRadiusKm : EarthRadiusMiles)),
                                       _mm512_set1_pd(100.0));
        hundredths[g] = _mm512_cvttpd_epi64(_mm512_add_pd(scaled, _mm512_set1_pd(0.5)));
    }
}

// The texts of distances, as distanceTextsWide makes them; the leading
// zeros are the zero bytes below the lowest digit that is not 0, found by
// counting the zeros above the lowest set bit, at most five.
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd"))) void distanceTextsWidest(
    const __m512i* hundredths, std::uint64_t* words, std::uint64_t* lengths) {
#pragma GCC unroll 4
    for (std::size_t g = 0; g < WidestGroups; ++g) {
        __m512i v = hundredths[g];
        __m512i high = _mm512_srli_epi64(_mm512_mul_epu32(v, _mm512_set1_epi64(13'743'896)), 37);
        __m512i low = _mm512_sub_epi64(v, _mm512_mul_epu32(high, _mm512_set1_epi64(10000)));
        __m512i w = _mm512_or_si512(high, _mm512_slli_epi64(low, 32));
        __m512i q = _mm512_srli_epi16(_mm512_mulhi_epu16(w, _mm512_set1_epi16(5243)), 3);
        w = _mm512_or_si512(q, _mm512_slli_epi32(_mm512_sub_epi16(w, _mm512_mullo_epi16(q, _mm512_set1_epi16(100))), 16));
        q = _mm512_srli_epi16(_mm512_mullo_epi16(w, _mm512_set1_epi16(103)), 10);
        w = _mm512_or_si512(q, _mm512_slli_epi16(_mm512_sub_epi16(w, _mm512_mullo_epi16(q, _mm512_set1_epi16(10))), 8));
        __m512i capped = _mm512_or_si512(w, _mm512_set1_epi64(std::int64_t{1} << 40));
        __m512i lowest = _mm512_and_si512(capped, _mm512_sub_epi64(_mm512_setzero_si512(), capped));
        __m512i zeros = _mm512_srli_epi64(_mm512_sub_epi64(_mm512_set1_epi64(63), _mm512_lzcnt_epi64(lowest)), 3);
        __m512i text = _mm512_add_epi64(w, _mm512_set1_epi64(0x3030'3030'3030'3030));
        __m512i shift = _mm512_slli_epi64(zeros, 3);
        __m512i word = _mm512_srlv_epi64(_mm512_and_si512(text, _mm512_set1_epi64(0xFFFF'FFFF'FFFF)), shift);
        __m512i tail = _mm512_or_si512(_mm512_set1_epi64('.'), _mm512_slli_epi64(_mm512_srli_epi64(text, 48), 8));
        word = _mm512_or_si512(word, _mm512_sllv_epi64(tail, _mm512_sub_epi64(_mm512_set1_epi64(48), shift)));
        _mm512_storeu_si512(words + 8 * g, word);
        _mm512_storeu_si512(lengths + 8 * g, _mm512_sub_epi64(_mm512_set1_epi64(9), zeros));
    }
}

// The texts of WidestStep distances, as distancesWide makes Step.
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd"), noinline)) void distancesWidest(
    const PairTable& table, bool km, const std::uint32_t* a, const std::uint32_t* b, std::uint64_t* words,
    std::uint64_t* lengths) {
    __m512d half[WidestGroups];
    __mmask8 far = 0;
#pragma GCC unroll 4
    for (std::size_t g = 0; g < WidestGroups; ++g) {
        __m512i chords = chordsWidest(table, a + 8 * g, b + 8 * g);
        half[g] = _mm512_mul_pd(_mm512_sqrt_pd(_mm512_cvtepu64_pd(chords)), _mm512_set1_pd(1 / (2 * UnitScale)));
        far |= _mm512_cmp_pd_mask(half[g], _mm512_set1_pd(0.5), _CMP_GT_OQ);
    }
    __m512i hundredths[WidestGroups];
    if (far != 0) {
        hundredthsWidest<true>(half, km, hundredths);
    } else {
        hundredthsWidest<false>(half, km, hundredths);
    }
    distanceTextsWidest(hundredths, words, lengths);
}

// The lines of a run, from at, while they are usual and their ZIP codes
// are in the table, at most most of them; each line's entries to a and b,
// and how many lines there were. Two at a time; a last line alone is read
// with the one after it, which is in the readable slack and ignored.
__attribute__((target("avx2"), always_inline)) inline std::size_t readLinesWide(const PairTable& table, const char* at,
                                                                              std::size_t most, std::uint32_t* a,
                                                                              std::uint32_t* b) {
    std::array<std::uint32_t, 8> zips;
    std::size_t n = 0;
    auto take = [&](std::uint32_t first, std::uint32_t second) {
        std::uint32_t p = table.index[first], q = table.index[second];
        if (p == 0 || q == 0) return false;
        a[n] = p;
        b[n] = q;
        ++n;
        return true;
    };
    while (n < most) {
        unsigned usual = twoLines(at + n * PairLineBytes, zips.data());
        if (usual == 0 || !take(zips[0], zips[1])) break;
        if (n == most) break;
        if (usual == 1 || !take(zips[4], zips[5])) break;
    }
    return n;
}

// Four lines at once, with AVX-512: the 64 bytes at the first (sixteen
// past the fourth line) spread to a line in each 16-byte lane, tested and
// made values as twoLines does. How many of them are usual; line k's ZIP
// codes in whole's 32-bit lanes 4k and 4k + 1.
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd"), always_inline)) inline unsigned fourLines(
    const char* at, __m512i& whole) {
    __m512i block = _mm512_loadu_si512(at);
    __m512i bytes =
        _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12), block);
    __m512i digits = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    std::uint64_t shape =
        (_mm512_cmple_epu8_mask(digits, _mm512_set1_epi8(9)) & 0x07DF'07DF'07DF'07DFULL) |
        ((_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')) | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(','))) &
         0x0020'0020'0020'0020ULL) |
        (_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')) & 0x0800'0800'0800'0800ULL);
    std::uint64_t odd = shape ^ 0x0FFF'0FFF'0FFF'0FFFULL;
    __m512i eight = _mm512_shuffle_epi8(
        digits, _mm512_broadcast_i32x4(_mm_setr_epi8(-1, -1, -1, 0, 1, 2, 3, 4, -1, -1, -1, 6, 7, 8, 9, 10)));
    __m512i pairs = _mm512_maddubs_epi16(eight, _mm512_set1_epi16(0x010A));
    __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x0001'0064));
    whole = _mm512_madd_epi16(_mm512_packus_epi32(fours, fours), _mm512_set1_epi32(0x0001'2710));
    return odd == 0 ? 4 : static_cast<unsigned>(std::countr_zero(odd)) / 16;
}

// The lines of a run as readLinesWide reads them, eight at a time: the
// entries of the ZIP codes of the usual lines gathered from the index in
// one load, as 32-bit words whose high halves, the next entry (or the first
// vector's bytes after the last), are dropped. One gather of sixteen costs
// this processor two thirds of two gathers of eight. The last lines, fewer
// than eight, are read by the wide way.
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd"), noinline)) std::size_t readLinesWidest(
    const PairTable& table, const char* at, std::size_t most, std::uint32_t* a, std::uint32_t* b) {
    std::size_t n = 0;
    while (n + 8 <= most) {
        __m512i first, second;
        unsigned usual = fourLines(at + n * PairLineBytes, first);
        unsigned more = fourLines(at + (n + 4) * PairLineBytes, second);
        usual += usual == 4 ? more : 0;  // the second four count only after four usual lines
        // Line k's ZIP codes to 32-bit lanes 2k and 2k + 1.
        __m512i zips = _mm512_permutex2var_epi32(
            first, _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25, 28, 29), second);
        auto lanes = static_cast<__mmask16>((1u << (2 * usual)) - 1);  // a line not usual may hold any value
        __m512i entries = _mm512_and_si512(
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, zips, table.index, 2), _mm512_set1_epi32(0xFFFF));
        auto missing = static_cast<unsigned>(_mm512_cmpeq_epi32_mask(entries, _mm512_setzero_si512()) | ~lanes) & 0xFFFF;
        __m512i split =
            _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15), entries);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + n), _mm512_castsi512_si256(split));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + n), _mm512_extracti64x4_epi64(split, 1));
        if (missing != 0) return n + static_cast<unsigned>(std::countr_zero(missing)) / 2;
        n += 8;
    }
    return n + readLinesWide(table, at + n * PairLineBytes, most - n, a + n, b + n);
}

// The run loop of both wide ways: lines read by read, the distances of
// each step of pairs made by distances, the rows written.
template <auto read, auto distances, std::size_t step>
__attribute__((target("avx2"), always_inline)) inline PairRows answerRuns(const PairTable& table, bool km,
                                                                        const char* in, std::size_t bytes,
                                                                        char* out) {
    PairRows done;
    std::array<std::uint32_t, Run + step> a, b;
    std::array<std::uint64_t, Run + step> words, lengths;
    const __m128i commas = _mm_setr_epi8(0, 0, 0, 0, 0, ',', 0, 0, 0, 0, 0, ',', 0, 0, 0, 0);
    const __m128i kept = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1);
    for (;;) {
        const char* at = in + done.lines * PairLineBytes;
        std::size_t most = std::min(Run, bytes / PairLineBytes - done.lines);
        std::size_t good = read(table, at, most, a.data(), b.data());
        // The last step is filled up with the first pair.
        for (std::size_t k = good; k % step != 0; ++k) a[k] = a[0], b[k] = b[0];
        for (std::size_t k = 0; k < good; k += step)
            distances(table, km, a.data() + k, b.data() + k, words.data() + k, lengths.data() + k);
        // Each row: the line's sixteen bytes with commas for its split and
        // newline (the last four overwritten), then the distance's word.
        char* row = out + done.bytes;
        for (std::size_t k = 0; k < good; ++k) {
            __m128i line = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k * PairLineBytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_or_si128(_mm_and_si128(line, kept), commas));
            std::memcpy(row + PairLineBytes, &words[k], 8);
            row[PairLineBytes + lengths[k]] = '\n';
            row += PairLineBytes + lengths[k] + 1;
        }
        done.bytes = static_cast<std::size_t>(row - out);
        done.lines += good;
        if (good < Run) return done;
    }
}

}  // namespace

bool wideAvailable() { return __builtin_cpu_supports("avx2"); }

bool widestAvailable() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512cd");
}

__attribute__((target("avx2"))) PairRows answerPairLinesWide(const PairTable& table, bool km, const char* in,
                                                               std::size_t bytes, char* out) {
    return answerRuns<readLinesWide, distancesWide, Step>(table, km, in, bytes, out);
}

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd"))) PairRows answerPairLinesWidest(
    const PairTable& table, bool km, const char* in, std::size_t bytes, char* out) {
    return answerRuns<readLinesWidest, distancesWidest, WidestStep>(table, km, in, bytes, out);
}

#else

bool wideAvailable() { return false; }
bool widestAvailable() { return false; }

PairRows answerPairLinesWide(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out) {
    return answerPairLinesPortable(table, km, in, bytes, out);
}
PairRows answerPairLinesWidest(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out) {
    return answerPairLinesPortable(table, km, in, bytes, out);
}

#endif

PairRows answerPairLines(const PairTable& table, bool km, const char* in, std::size_t bytes, char* out) {
    static const auto way = widestAvailable() ? answerPairLinesWidest
                            : wideAvailable() ? answerPairLinesWide
                                              : answerPairLinesPortable;
    return way(table, km, in, bytes, out);
}

}  // namespace keru::geo
