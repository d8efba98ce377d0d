// The rows of a batch of distances: the digits of a distance against
// printf's, asin against the library's, and every way of answering lines
// (the portable one and the wide ones) against rows made one at a time by
// angleBetween and printf, on tables of vectors chosen to reach every length
// of distance, with lines of every other shape and ZIP codes without
// coordinates among them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "geo_file.h"
#include "geo_rows.h"

namespace keru::geo {
namespace {

std::string printed(std::uint64_t hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(hundredths / 100),
                  static_cast<unsigned long long>(hundredths % 100));
    return text;
}

std::string written(std::uint64_t hundredths) {
    char text[40];
    char* end = hundredthsDigits(text, hundredths);
    return std::string(text, end);
}

TEST(GeoRows, DistanceDigitsAreWhatPrintfWrites) {
    // Every value up to a few thousand miles, then a sweep with a stride
    // that falls on every digit, and each side of every power of ten up to
    // well past the longest distance on the earth (where a loop takes over).
    for (std::uint64_t h = 0; h < 400'000; ++h) ASSERT_EQ(written(h), printed(h)) << h;
    for (std::uint64_t h = 400'000; h < 40'000'000; h += 977) ASSERT_EQ(written(h), printed(h)) << h;
    for (std::uint64_t p = 1; p <= 10'000'000'000'000ULL; p *= 10)
        for (std::uint64_t h = p > 3 ? p - 3 : 0; h < p + 3; ++h) ASSERT_EQ(written(h), printed(h)) << h;
}

TEST(GeoRows, AsinIsTheLibrarysToAFewUlps) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    double worst = 0;
    for (int n = 0; n < 200'000; ++n) {
        // Uniform, near 0, and near the fold at 1/2 and the end at 1.
        double x = n % 4 == 0 ? unit(random) : n % 4 == 1 ? unit(random) * 1e-3
                 : n % 4 == 2 ? 0.5 + (unit(random) - 0.5) * 1e-6 : 1 - unit(random) * 1e-6;
        double expected = std::asin(x);
        worst = std::max(worst, std::fabs(asinOfUnit(x) - expected) / (expected == 0 ? 1 : expected));
    }
    EXPECT_LT(worst, 5e-15);
    EXPECT_EQ(asinOfUnit(0), 0);
    EXPECT_NEAR(asinOfUnit(1), std::numbers::pi / 2, 1e-15);
}

// The index of a table, ending where a page ends, between two regions no
// access may touch, each as wide as a 32-bit lookup reaches: a way that
// looked up the "ZIP code" of a line that is not usual (any 32-bit value)
// faults here instead of reading a stray zero and stopping by luck.
struct GuardedIndex {
    static constexpr std::size_t Bytes = (PairTableZips + 1) * sizeof(std::uint16_t);  // 2 readable after the last
    static constexpr std::size_t Guard = std::size_t{1} << 33;  // a signed 32-bit index, scaled by 2 or 4
    std::size_t span = 0;
    char* base = nullptr;
    std::uint16_t* index = nullptr;
    GuardedIndex() {
        auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        span = (Bytes + page - 1) / page * page;
        void* mapped = ::mmap(nullptr, 2 * Guard + span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED || ::mprotect(static_cast<char*>(mapped) + Guard, span, PROT_READ | PROT_WRITE) != 0)
            std::abort();
        base = static_cast<char*>(mapped);
        index = reinterpret_cast<std::uint16_t*>(base + Guard + span - Bytes);  // zero, as a fresh mapping is
    }
    ~GuardedIndex() { ::munmap(base, 2 * Guard + span); }
    GuardedIndex(const GuardedIndex&) = delete;
    GuardedIndex& operator=(const GuardedIndex&) = delete;
};

// A table as fillPairTable makes one, for ZIP codes chosen here; vectors
// holds each ZIP code's vector for the rows expected.
struct Table {
    GuardedIndex guarded;
    std::uint16_t* index = guarded.index;
    std::vector<std::int32_t> entries = {0, 0, 0, 0};  // entry 0, unused, and the 4 readable bytes after the last
    std::vector<Vector> vectors = std::vector<Vector>(PairTableZips, Vector{0, 0, 0});

    void add(std::uint32_t zip, Vector at) {
        entries.insert(entries.end() - 1, {at.x, at.y, at.z});
        index[zip] = static_cast<std::uint16_t>(entries.size() / 3 - 1);
        vectors[zip] = at;
    }
    PairTable table() const { return {index, entries.data()}; }
};

std::string digits(std::uint32_t zip) {
    char text[8];
    std::snprintf(text, sizeof text, "%05u", zip);
    return text;
}

// The ways of answering lines, each where the processor can run it.
struct Way {
    PairRows (*answer)(const PairTable&, bool, const char*, std::size_t, char*);
    bool (*available)();
    const char* name;
};
constexpr Way WideWays[] = {{answerPairLinesWide, wideAvailable, "AVX2"},
                            {answerPairLinesWidest, widestAvailable, "AVX-512"}};
constexpr Way AllWays[] = {{answerPairLinesPortable, [] { return true; }, "portable"}, WideWays[0], WideWays[1]};

// Answers all of input as the batch does: the lines a way answers, then
// the line it stopped at, which the general way would answer, skipped.
struct Answer {
    std::string rows;
    std::vector<std::size_t> stops;  // the lines left to the general way
};

template <typename Way>
Answer answerAll(Way way, const PairTable& table, bool km, std::string input) {
    Answer answer;
    std::size_t bytes = input.size();
    // The slack after the input holds a usual line of ZIP codes every table
    // here has, as a batch's buffer may hold an old line there: a way that
    // read past the end would answer it.
    input += std::string("00000 99999\n00000 99999").substr(0, PairLineSlack);
    std::size_t at = 0, line = 0;
    while (at < bytes) {
        std::vector<char> out((bytes - at) / PairLineBytes * PairRowRoom + 8);
        PairRows rows = way(table, km, input.data() + at, bytes - at, out.data());
        answer.rows.append(out.data(), rows.bytes);
        at += rows.lines * PairLineBytes;
        line += rows.lines;
        if (at >= bytes) break;
        answer.stops.push_back(line++);
        std::size_t newline = input.find('\n', at);
        at = newline == std::string::npos || newline >= bytes ? bytes : newline + 1;
    }
    return answer;
}

TEST(GeoRows, EveryWayGivesTheRowsOfOneDistanceAtATime) {
    std::mt19937 random(14);
    std::uniform_real_distribution<double> unit(0, 1);
    Table t;
    std::vector<std::uint32_t> located, unlocated;
    std::array<double, 2> previous{};
    for (std::uint32_t zip = 0; zip < PairTableZips; zip += 1 + random() % 7) {
        if (random() % 5 == 0) {
            unlocated.push_back(zip);
            continue;
        }
        // Anywhere on the earth, so that distances of every length occur,
        // the antipodes among them; often near the one before (from a few
        // feet to a few dozen miles), and now and then a point twice.
        double lat = std::asin(2 * unit(random) - 1) * 180 / std::numbers::pi, lon = unit(random) * 360 - 180;
        if (!located.empty() && random() % 3 == 0) {
            double step = std::pow(10.0, -5 + 5 * unit(random));
            lat = std::clamp(previous[0] + step * (unit(random) - 0.5), -89.0, 89.0);
            lon = std::clamp(previous[1] + step * (unit(random) - 0.5), -179.9, 179.9);
        }
        previous = {lat, lon};
        Vector at = unitVector(static_cast<std::int32_t>(lat * Microdegrees), static_cast<std::int32_t>(lon * Microdegrees));
        if (!located.empty() && random() % 50 == 0) at = t.vectors[located.back()];
        if (!located.empty() && random() % 50 == 1) {
            const Vector& o = t.vectors[located.back()];
            at = {-o.x, -o.y, -o.z};
        }
        t.add(zip, at);
        located.push_back(zip);
    }
    t.add(0, unitVector(0, 0));
    t.add(99999, unitVector(0, 180 * Microdegrees));
    located.push_back(0);
    located.push_back(99999);

    for (bool km : {false, true}) {
        std::string input, expected;
        std::vector<std::size_t> general;
        for (std::size_t line = 0; line < 6000; ++line) {
            // Mostly two ZIP codes anywhere; often neighbours, or one twice.
            std::size_t i = random() % (located.size() - 1);
            std::uint32_t a = located[i], b = located[random() % located.size()];
            if (line % 4 == 1) b = located[i + 1];
            if (line % 16 == 2) b = a;
            char split = random() % 2 ? ' ' : ',';
            unsigned kind = random() % 40;
            if (kind == 0) a = unlocated[random() % unlocated.size()];
            if (kind == 1) b = unlocated[random() % unlocated.size()];
            std::string text = digits(a) + split + digits(b);
            if (kind == 2) text[random() % 11] = "/:a\t\xb0-"[random() % 6];   // a byte beside the digits
            if (kind == 3) text = " " + text;                                 // another length
            if (kind == 4) text += "\r";
            if (kind == 5) text = digits(a);
            input += text + "\n";
            if (kind <= 5) {
                general.push_back(line);
                continue;
            }
            expected += digits(a) + "," + digits(b) + "," +
                        printed(hundredths(angleBetween(t.vectors[a], t.vectors[b]), km)) + "\n";
        }
        Answer portable = answerAll(answerPairLinesPortable, t.table(), km, input);
        EXPECT_EQ(portable.rows, expected);
        EXPECT_EQ(portable.stops, general);
        for (auto [way, available, name] : WideWays) {
            if (!available()) continue;
            Answer wide = answerAll(way, t.table(), km, input);
            EXPECT_EQ(wide.rows, expected) << name;
            EXPECT_EQ(wide.stops, general) << name;
        }
    }
    for (auto [way, available, name] : WideWays)
        if (!available()) GTEST_SKIP() << "no " << name << " here: that way was not run";
}

// A last line without its newline is not whole: left to the general way.
TEST(GeoRows, ALineWithoutItsNewlineIsLeft) {
    Table t;
    t.add(90210, unitVector(34'090'100, -118'406'500));
    t.add(10001, unitVector(40'750'600, -73'997'200));
    std::string input = "90210 10001\n90210 10001";
    std::string row = "90210,10001," + printed(hundredths(angleBetween(t.vectors[90210], t.vectors[10001]), false)) + "\n";
    for (auto [way, available, name] : AllWays) {
        if (!available()) continue;
        Answer answer = answerAll(way, t.table(), false, input);
        EXPECT_EQ(answer.rows, row);
        EXPECT_EQ(answer.stops, std::vector<std::size_t>{1});
    }
}

TEST(GeoRows, TheTableHoldsOnlyLocatedUnitVectors) {
    // Records as File::record reads them, written byte by byte.
    struct Row {
        std::uint32_t zip;
        Vector at;
        std::uint16_t flags;
    };
    const Row rows[] = {
        {0, unitVector(1'000'000, 2'000'000), HasCoordinates},
        {501, {0, 0, 0}, 0},                                             // no coordinates
        {601, {MostComponent + 1, 0, 0}, HasCoordinates},               // no unit vector
        {602, {0, -MostComponent - 1, 0}, HasCoordinates},
        {90210, unitVector(34'090'100, -118'406'500), HasCoordinates},
        {99999, unitVector(-1'000'000, 179'000'000), HasCoordinates},
    };
    std::vector<std::uint8_t> bytes(std::size(rows) * RecordBytes, 0);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::uint8_t* at = bytes.data() + i * RecordBytes;
        std::memcpy(at, &rows[i].zip, 4);
        std::memcpy(at + 12, &rows[i].at, 12);  // where File::record reads the vector
        std::memcpy(at + 26, &rows[i].flags, 2);
    }
    File file;
    file.base = bytes.data();
    file.recordsAt = 0;
    file.records = static_cast<std::uint32_t>(std::size(rows));
    ASSERT_EQ(file.record(4).zip, 90210u);  // the layout as the file has it
    auto words = [](const File& f) { return std::vector<std::int32_t>(pairTableBytes(f) / 4 + 1, 0); };
    std::vector<std::int32_t> memory = words(file);
    PairTable table;
    ASSERT_TRUE(fillPairTable(file, memory.data(), table));
    EXPECT_EQ(static_cast<const void*>(table.index), static_cast<const void*>(memory.data()));
    // Entries in the order of the records, their vectors packed one after another.
    const std::pair<std::uint32_t, std::uint16_t> entered[] = {{0, 1}, {501, 0}, {601, 0}, {602, 0}, {90210, 2}, {99999, 3}};
    for (auto [zip, entry] : entered) EXPECT_EQ(table.index[zip], entry) << zip;
    for (std::size_t k : {0, 4, 5}) {
        std::uint16_t entry = table.index[rows[k].zip];
        const std::int32_t* v = table.vectors + 3 * entry;
        EXPECT_EQ(std::vector<std::int32_t>(v, v + 3), (std::vector<std::int32_t>{rows[k].at.x, rows[k].at.y, rows[k].at.z}))
            << rows[k].zip;
    }
    // Nothing written past the table's bytes, the 4 after the last vector among them.
    const auto* end = reinterpret_cast<const std::uint8_t*>(memory.data()) + pairTableBytes(file);
    EXPECT_GE(end, reinterpret_cast<const std::uint8_t*>(table.vectors + 3 * 3 + 3) + 4);
    EXPECT_EQ(memory.back(), 0);

    file.records = PairTableMostEntries + 1;  // more than a 16-bit number names
    std::vector<std::int32_t> untouched = words(file);
    PairTable none;
    EXPECT_FALSE(fillPairTable(file, untouched.data(), none));
    EXPECT_EQ(untouched, std::vector<std::int32_t>(untouched.size(), 0));
    EXPECT_EQ(none.index, nullptr);
}

}  // namespace
}  // namespace keru::geo
