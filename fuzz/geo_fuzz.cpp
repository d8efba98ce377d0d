// Fuzz target for reading keru.geo: any bytes as the file, read as keru
// reads it. The layout read (readLayout, and openFile on a file of those
// bytes), check and dump, then the queries on a file that opens: find and
// county for a few ZIP codes, near and nearest for a few centres and radii,
// and the pair table with answerPairLines on a few batch lines.
// Properties: nothing crashes or reads outside the file; openFile takes no
// file readLayout refuses, and every file check passes; a valid file is
// never found damaged, and its answers are those of a scan of every record;
// on any file a query gives only sound records of the ZIP codes asked, in
// order, each once; and a batch line is answered, with the very bytes the
// single query gives, exactly when the single query answers it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geo_file.h"
#include "geo_rows.h"
#include "geo_search.h"
#include "scratch.h"

namespace {

using namespace keru::geo;
using havrel::fuzz::fail;

// The ZIP codes of the seed files and a few beside them; the first records
// of the file are asked for too, so that a mutated ZIP code is still found.
constexpr std::uint32_t FixedZips[] = {0, 501, 1001, 1002, 1003, 90210, 99501, 99999, 100000, 0xFFFFFFFF};

// Centres (microdegrees) around the seeds' points, across longitude 180 and
// at the poles; the records' own points are added.
struct Point {
    std::int32_t latitude, longitude;
};
constexpr Point FixedCentres[] = {{40'813'000, -73'046'000}, {34'090'000, -118'406'000}, {61'200'000, -149'900'000},
                                  {52'000'000, 179'900'000}, {90'000'000, 0},              {-90'000'000, 180'000'000},
                                  {0, 0}};
// Radii in radians: none, a mile, 50 miles, 2,000 miles, the whole earth.
constexpr double Radii[] = {0, 1 / EarthRadiusMiles, 50 / EarthRadiusMiles, 2000 / EarthRadiusMiles, 4.0};

// The row that `keru distance A B` writes, in miles or kilometres.
HAVREL_FUZZ_CHECKER std::string singleRow(std::uint32_t a, std::uint32_t b, const Vector& from, const Vector& to,
                                          bool km) {
    char row[64];
    std::uint64_t h = hundredths(angleBetween(from, to), km);
    std::snprintf(row, sizeof row, "%05u,%05u,%llu.%02llu\n", a, b, static_cast<unsigned long long>(h / 100),
                  static_cast<unsigned long long>(h % 100));
    return row;
}

// What a scan of every record gives: the located ones within bound of the
// centre, in the order of nearer.
HAVREL_FUZZ_CHECKER std::vector<Found> scan(const File& file, const Centre& centre, std::uint64_t bound) {
    std::vector<Found> all;
    for (std::uint32_t i = 0; i < file.records; ++i) {
        Record r = file.record(i);
        if (!r.located()) continue;
        std::uint64_t chord = chordSquared(r.at, centre.at);
        if (chord <= bound) all.push_back({chord, r.zip});
    }
    std::sort(all.begin(), all.end(), nearer);
    return all;
}

HAVREL_FUZZ_CHECKER bool sameFound(const std::vector<Found>& a, const std::vector<Found>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].chord != b[k].chord || a[k].zip != b[k].zip) return false;
    return true;
}

// An answer of any file: within the bound and the limit, in order, each ZIP
// code once, each that of a sound located record at that chord.
HAVREL_FUZZ_CHECKER void checkAnswer(const File& file, const Centre& centre, std::uint64_t bound, std::size_t limit,
                                     const std::vector<Found>& found) {
    if (found.size() > limit) fail("near gives more than its limit");
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (found[k].chord > bound) fail("near gives a ZIP code past its radius");
        if (k > 0 && !nearer(found[k - 1], found[k])) fail("near's answer is out of order or repeats a ZIP code");
        bool real = false;
        for (std::uint32_t i = 0; i < file.records && !real; ++i) {
            Record r = file.record(i);
            real = r.zip == found[k].zip && r.located() && file.sound(i, r) && chordSquared(r.at, centre.at) == found[k].chord;
        }
        if (!real) fail("near gives a ZIP code that no sound record at that distance holds", std::to_string(found[k].zip));
    }
}

HAVREL_FUZZ_CHECKER void queries(File& file, bool valid, const std::vector<std::uint32_t>& zips,
                                 const std::vector<Point>& centres) {
    // find and county.
    for (std::uint32_t zip : zips) {
        Record found{};
        bool hurt = false;
        bool hit = file.find(zip, found, hurt);
        if (hit && (found.zip != zip || hurt)) fail("find gives another ZIP code's record", std::to_string(zip));
        if (valid) {
            bool there = false;
            for (std::uint32_t i = 0; i < file.records; ++i) there |= file.record(i).zip == zip;
            if (hit != there || hurt) fail("find on a valid file differs from a scan", std::to_string(zip));
        }
        if (!hit) continue;
        std::string_view county = file.county(found);
        if (!county.empty() && !validCountyName(county)) fail("county gives a name no file may hold");
        if (valid && found.county != 0 && county.empty()) fail("county loses the name of a valid file");
    }

    // near and nearest, with each record's soundness tested at every point
    // and, as a batch has it, once for all.
    for (int batch = 0; batch < 2; ++batch) {
        if (batch) file.checkEveryRecord();
        if (valid && !file.everyRecordSound && batch) fail("a record of a valid file is not sound");
        std::vector<Found> found;
        for (const Point& p : centres) {
            Centre centre = centreAt(p.latitude, p.longitude);
            for (double radius : Radii) {
                std::uint64_t bound = chordLimit(radius);
                for (std::size_t limit : {std::size_t{2}, SIZE_MAX}) {
                    near(file, centre, radius, limit, found);
                    checkAnswer(file, centre, bound, limit, found);
                    if (valid) {
                        std::vector<Found> all = scan(file, centre, bound);
                        if (all.size() > limit) all.resize(limit);
                        if (!sameFound(found, all)) fail("near on a valid file differs from a scan");
                    }
                }
            }
            Found best{};
            bool any = nearest(file, centre, best);
            if (any) checkAnswer(file, centre, UINT64_MAX, 1, {best});
            if (valid) {
                std::vector<Found> all = scan(file, centre, UINT64_MAX);
                if (any != !all.empty() || (any && !sameFound({best}, {all.front()})))
                    fail("nearest on a valid file differs from a scan");
            }
        }
        file.everyRecordSound = false;
    }
    if (valid && file.damaged) fail("a valid file is found damaged");

    // The pair table and a batch: every line of two of the ZIP codes.
    if (file.records > PairTableMostEntries) return;
    std::vector<std::uint64_t> memory((pairTableBytes(file) + 7) / 8);  // zeroed, aligned
    PairTable table;
    if (!fillPairTable(file, memory.data(), table)) fail("the pair table refuses a file it can number");
    std::string lines, expected;
    std::vector<bool> answers;
    for (std::uint32_t a : zips) {
        for (std::uint32_t b : zips) {
            if (a > MaxZip || b > MaxZip) continue;
            char line[16];
            std::snprintf(line, sizeof line, "%05u%c%05u\n", a, (a + b) % 2 ? ',' : ' ', b);
            // The single query: both looked up, each located.
            Record first{}, second{};
            bool one = file.find(a, first), two = file.find(b, second);
            bool single = one && two && first.located() && second.located();
            for (bool km : {false, true}) {
                std::string text(line, PairLineBytes);
                text += std::string(PairLineSlack, '0');
                char out[PairRowRoom + 8];
                PairRows rows = answerPairLines(table, km, text.data(), PairLineBytes, out);
                if (rows.lines != (single ? 1u : 0u))
                    fail(single ? "the batch leaves a line the single query answers"
                                : "the batch answers a line the single query does not",
                         std::string(line, 11));
                std::string row = single ? singleRow(a, b, first.at, second.at, km) : "";
                if (std::string(out, rows.bytes) != row) fail("the batch row differs from the single query's", row);
                if (!km) {
                    lines.append(line, PairLineBytes);
                    expected += row;
                    answers.push_back(single);
                }
            }
        }
    }
    // All the lines at once: answered up to the first the single query does not answer.
    std::size_t bytes = lines.size();
    lines += std::string(PairLineSlack, '0');
    std::vector<char> out(bytes / PairLineBytes * PairRowRoom + 8);
    PairRows rows = answerPairLines(table, false, lines.data(), bytes, out.data());
    std::size_t answered = 0, rowBytes = 0;
    while (answered < answers.size() && answers[answered]) ++answered;
    for (std::size_t k = 0, at = 0; k < answered; ++k) at = expected.find('\n', at) + 1, rowBytes = at;
    if (rows.lines != answered || std::string(out.data(), rows.bytes) != expected.substr(0, rowBytes))
        fail("the batch of all lines differs from the single queries");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > MaxGeoFileBytes) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    File layout;
    std::string problem;
    bool laidOut = readLayout(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), layout, problem);
    if (!laidOut && problem.empty()) fail("readLayout refuses without a reason");

    std::vector<std::string> faults = checkGeoFile(bytes);
    bool valid = faults.empty();
    if (valid && !laidOut) fail("check passes a file whose layout is refused");
    if (!laidOut && faults.size() != 1) fail("check of a file whose layout is refused gives more than that reason");
    if (valid) {
        (void)describeGeoFile(bytes);
        std::string csv = dumpGeoFile(bytes);
        std::size_t rows = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n'));
        if (rows != std::size_t{layout.records} + 1) fail("dump gives another number of rows than records");
        for (unsigned char c : csv)
            if (c < 0x20 && c != '\n') fail("dump gives a control byte");
    }

    havrel::fuzz::ScratchScope scratch;
    const std::string path = havrel::fuzz::newScratchFile();
    if (!havrel::fuzz::writeInPlace(path, bytes)) fail("cannot write the scratch file");
    File file;
    problem.clear();
    bool opened = openFile(path, file, problem);
    if (opened && !laidOut) fail("openFile takes a file readLayout refuses");
    if (valid && !opened) fail("openFile refuses a file check passes", problem);
    if (!opened) {
        if (problem.empty()) fail("openFile refuses without a reason");
        return 0;
    }
    if (file.records != layout.records || file.points != layout.points || file.cells != layout.cells ||
        file.pointsAt != layout.pointsAt || file.length != bytes.size())
        fail("openFile lays out the file otherwise than readLayout");

    std::vector<std::uint32_t> zips(std::begin(FixedZips), std::end(FixedZips));
    std::vector<Point> centres(std::begin(FixedCentres), std::end(FixedCentres));
    for (std::uint32_t i = 0; i < file.records && i < 4; ++i) {
        Record r = file.record(i);
        zips.push_back(r.zip);
        if (r.located() && coordinatesInRange(r)) centres.push_back({r.latitude, r.longitude});
    }
    queries(file, valid, zips, centres);
    closeFile(file);
    return 0;
}
