// keru.geo of the bundled lists: a valid file that rebuilds from its own
// dump, distances that agree with the haversine formula worked on the listed
// coordinates, and radius and nearest answers from the grid that equal a
// scan of every ZIP code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>

#include "geo_build.h"
#include "geo_file.h"
#include "geo_search.h"
#include "run_keru.h"
#include "support/fixture.h"
#include "zip_list.h"

namespace keru::geo {
namespace {

class BundledGeo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string problem;
        ASSERT_TRUE(openFile(BUNDLED_GEO_FILE, file, problem)) << problem;
    }
    static void TearDownTestSuite() { closeFile(file); }
    static File file;
};
File BundledGeo::file;

// Every ZIP code with coordinates at most radius from the centre, by a scan.
std::vector<Found> scanNear(const File& file, const Centre& centre, double radius) {
    std::vector<Found> all;
    for (std::uint32_t i = 0; i < file.records; ++i) {
        Record r = file.record(i);
        if (!r.located()) continue;
        std::uint64_t chord = chordSquared(r.at, centre.at);
        if (angleOfChord(chord) <= radius) all.push_back({chord, r.zip});
    }
    std::sort(all.begin(), all.end(), nearer);
    return all;
}

// Latitude and longitude in microdegrees of a random point: uniform on the
// sphere (so mostly at sea), in and around the states, or by the Aleutians on
// either side of longitude 180.
std::pair<std::int32_t, std::int32_t> randomPoint(std::mt19937& random, int kind) {
    std::uniform_real_distribution<double> unit(0, 1);
    double lat, lon;
    switch (kind % 4) {
        case 0:
            lat = std::asin(2 * unit(random) - 1) * 180 / std::numbers::pi;
            lon = unit(random) * 360 - 180;
            break;
        case 1:
            lat = 15 + unit(random) * 58;
            lon = -170 + unit(random) * 110;
            break;
        case 2:
            lat = 48 + unit(random) * 8;
            lon = unit(random) < 0.5 ? 165 + unit(random) * 15 : -180 + unit(random) * 15;
            break;
        default:  // the edges of the grid: the poles and longitude 180 itself
            lat = unit(random) < 0.5 ? (unit(random) < 0.5 ? 90.0 : -90.0) : 52 + unit(random);
            lon = unit(random) < 0.5 ? 180.0 : -180.0;
            break;
    }
    return {static_cast<std::int32_t>(std::lround(lat * Microdegrees)),
            static_cast<std::int32_t>(std::lround(lon * Microdegrees))};
}

TEST_F(BundledGeo, PassesTheCheckAndRebuildsFromItsDump) {
    std::string bytes = test::readFile(BUNDLED_GEO_FILE);
    EXPECT_EQ(checkGeoFile(bytes), std::vector<std::string>{});
    std::vector<std::string> problems;
    std::vector<ZipRow> zips = readZipList("list", test::readFile(BUNDLED_CSV), problems);
    std::vector<GeoRow> rows = readGeoList("dump", dumpGeoFile(bytes), zips, problems);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_TRUE(geoFileBytes(rows) == bytes);
}

// The haversine formula on the coordinates as listed, in doubles, against
// the file's vectors: they agree to a thousandth of a mile.
TEST_F(BundledGeo, DistancesAgreeWithTheHaversineOfTheListedCoordinates) {
    std::vector<Record> located;
    for (std::uint32_t i = 0; i < file.records; ++i)
        if (Record r = file.record(i); r.located()) located.push_back(r);
    ASSERT_GT(located.size(), 1000u);
    std::mt19937 random(14);
    std::uniform_int_distribution<std::size_t> pick(0, located.size() - 1);
    for (int n = 0; n < 5000; ++n) {
        const Record& a = located[pick(random)];
        const Record& b = n % 2 ? located[pick(random)] : file.record((&a - located.data() + 1) % file.records);
        if (!b.located()) continue;
        auto radians = [](std::int32_t micro) { return micro / 1e6 * std::numbers::pi / 180; };
        double dPhi = radians(b.latitude - a.latitude), dLambda = radians(b.longitude - a.longitude);
        double h = std::pow(std::sin(dPhi / 2), 2) +
                   std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::pow(std::sin(dLambda / 2), 2);
        double haversine = 2 * EarthRadiusMiles * std::asin(std::sqrt(h));
        EXPECT_NEAR(angleBetween(a.at, b.at) * EarthRadiusMiles, haversine, 1e-3) << a.zip << " " << b.zip;
    }
}

// A batch answers the common DDDDD DDDDD line by a way of its own, a few
// lines at a time: its rows must be, line for line and in order, what the
// geometry gives each pair, with the lines it cannot answer (no such ZIP
// code, no coordinates, other spellings) named in their places.
TEST_F(BundledGeo, ABatchOfDistancesIsLineForLineWhatEachPairGives) {
    std::vector<Record> all;
    for (std::uint32_t i = 0; i < file.records; ++i) all.push_back(file.record(i));
    std::mt19937 random(4242);
    std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
    auto digits = [](std::uint32_t zip) {
        char text[8];
        std::snprintf(text, sizeof text, "%05u", zip);
        return std::string(text);
    };
    auto row = [&](const Record& a, const Record& b) {
        double miles = angleBetween(a.at, b.at) * EarthRadiusMiles;
        auto hundredths = static_cast<unsigned long long>(miles * 100 + 0.5);
        char text[64];
        std::snprintf(text, sizeof text, "%05u,%05u,%llu.%02llu\n", a.zip, b.zip, hundredths / 100, hundredths % 100);
        return std::string(text);
    };
    std::string input, out, err;
    for (int n = 0; n < 5000; ++n) {
        const Record& a = all[pick(random)];
        const Record& b = all[pick(random)];
        // Runs of plain lines longer than any look-ahead, broken now and then.
        if (n % 97 == 50) {
            input += digits(a.zip) + " 0000x\n";
            if (!a.located()) err += "keru: " + digits(a.zip) + ": has no coordinates\n";
            err += "keru: 0000x: not a five-digit ZIP code\n";
            continue;
        }
        if (n % 89 == 7 && b.zip < 99999 && (&b == &all.back() || (&b)[1].zip != b.zip + 1)) {
            input += digits(a.zip) + " " + digits(b.zip + 1) + "\n";  // not in the file
            if (!a.located()) err += "keru: " + digits(a.zip) + ": has no coordinates\n";
            err += "keru: " + digits(b.zip + 1) + ": no such ZIP code in keru.geo\n";
            continue;
        }
        input += digits(a.zip) + (n % 3 == 0 ? "," : n % 3 == 1 ? " " : " \t ") + digits(b.zip) + "\n";
        if (a.located() && b.located()) out += row(a, b);
        if (!a.located()) err += "keru: " + digits(a.zip) + ": has no coordinates\n";
        if (!b.located()) err += "keru: " + digits(b.zip) + ": has no coordinates\n";
    }
    test::Run run = test::runKeru({"distance", "--geo", BUNDLED_GEO_FILE, "-"}, ".", input);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, 1);

    // Long runs of plain lines, whose rows a batch from a file writes in
    // whole blocks, broken twice by a line that gives a message: with 2>&1
    // each message comes between the rows before and after it.
    std::string together;
    input.clear();
    for (int n = 0; n < 30000; ++n) {
        if (n == 13001 || n == 29998) {
            input += "x\n";
            together += "keru: x: needs two ZIP codes\n";
            continue;
        }
        const Record *a, *b;
        do {
            a = &all[pick(random)];
            b = &all[pick(random)];
        } while (!a->located() || !b->located());
        input += digits(a->zip) + " " + digits(b->zip) + "\n";
        together += row(*a, *b);
    }
    run = test::runKeruTogether({"distance", "--geo", BUNDLED_GEO_FILE, "-"}, ".", input);
    EXPECT_EQ(run.out, together);
    EXPECT_EQ(run.status, 1);
}

TEST_F(BundledGeo, NearGivesWhatAScanGivesInTheSameOrder) {
    std::mt19937 random(1414);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Found> found;
    for (int n = 0; n < 300; ++n) {
        Centre centre{};
        if (n % 5 == 4) {
            Record r = file.record(static_cast<std::uint32_t>(random() % file.records));
            if (!r.located()) continue;
            centre = {r.latitude, r.longitude, r.at};
        } else {
            auto [lat, lon] = randomPoint(random, n);
            centre = centreAt(lat, lon);
        }
        // Mostly the radii people ask for; now and then one that spans the
        // continent or the whole earth.
        double miles = n % 10 == 9 ? unit(random) * 14000 : unit(random) * unit(random) * 300;
        double radius = miles / EarthRadiusMiles;
        std::vector<Found> expected = scanNear(file, centre, radius);
        std::size_t limit = n % 3 == 0 ? 1 + random() % 20 : SIZE_MAX;
        near(file, centre, radius, limit, found);
        if (limit < expected.size()) expected.resize(limit);
        ASSERT_EQ(found.size(), expected.size()) << centre.latitude << "," << centre.longitude << " " << miles;
        for (std::size_t k = 0; k < found.size(); ++k) {
            ASSERT_EQ(found[k].zip, expected[k].zip) << k;
            ASSERT_EQ(found[k].chord, expected[k].chord) << k;
        }
    }
    EXPECT_FALSE(file.damaged);
}

TEST_F(BundledGeo, NearestIsWhatAScanFindsAtSeaAtThePolesAndAcrossLongitude180) {
    std::mt19937 random(2026);
    for (int n = 0; n < 500; ++n) {
        auto [lat, lon] = randomPoint(random, n);
        Centre centre = centreAt(lat, lon);
        std::vector<Found> all = scanNear(file, centre, std::numbers::pi);
        Found found{};
        ASSERT_TRUE(nearest(file, centre, found));
        ASSERT_EQ(found.zip, all.front().zip) << lat << "," << lon;
        ASSERT_EQ(found.chord, all.front().chord) << lat << "," << lon;
    }
    // At a ZIP code's own centre: that ZIP code, or the lowest of those that
    // share its coordinates.
    Record r;
    ASSERT_TRUE(file.find(501, r));
    Found found{};
    ASSERT_TRUE(nearest(file, {r.latitude, r.longitude, r.at}, found));
    EXPECT_EQ(found.zip, 501u);
    EXPECT_EQ(found.chord, 0u);
}

// Every record of the bundled file passes the checks queries make where
// they read a record; so does every vector check accepts (each component
// within 2 of its coordinates' vector, here all three moved 2 the same way,
// lengthening or shortening it most), and none moved further along an axis
// it lies close to.
TEST_F(BundledGeo, EveryValidRecordIsSoundAndADamagedVectorIsNot) {
    for (std::uint32_t i = 0; i < file.records; ++i) ASSERT_TRUE(file.sound(i, file.record(i))) << i;
    std::mt19937 random(77);
    for (int n = 0; n < 20000; ++n) {
        auto [lat, lon] = randomPoint(random, n);
        Vector v = unitVector(lat, lon);
        for (int way : {-2, 2}) {
            auto moved = [&](std::int32_t c) { return c + (c < 0 ? -way : way); };
            ASSERT_TRUE(unitLength({moved(v.x), moved(v.y), moved(v.z)})) << lat << "," << lon;
        }
        std::int32_t* largest = std::abs(v.x) >= std::abs(v.y) && std::abs(v.x) >= std::abs(v.z) ? &v.x
                                : std::abs(v.y) >= std::abs(v.z)                               ? &v.y
                                                                                               : &v.z;
        *largest += *largest < 0 ? -12 : 12;
        ASSERT_FALSE(unitLength(v)) << lat << "," << lon;
    }
    EXPECT_FALSE(unitLength({0, 0, 0}));
    EXPECT_FALSE(unitLength({INT32_MIN, INT32_MIN, INT32_MIN}));
}

// Damage a copy: a broken grid is refused when the file is opened, a point
// naming no record makes the answer a failure instead of a read past the end,
// and check names both.
TEST_F(BundledGeo, ADamagedFileIsRefusedOrReportedNeverReadPastItsEnd) {
    std::string bytes = test::readFile(BUNDLED_GEO_FILE);
    std::string dir = havrel::fixture::makeTempDir();
    std::string problem;

    std::string badPoint = bytes;
    std::uint32_t huge = 0x7fffffff;
    std::memcpy(badPoint.data() + file.pointsAt, &huge, 4);  // the first point of the first cell
    havrel::fixture::writeFile(dir + "/point.geo", badPoint);
    File damaged;
    ASSERT_TRUE(openFile(dir + "/point.geo", damaged, problem)) << problem;
    Found found{};
    Record first = damaged.record(damaged.pointAt(1));
    std::vector<Found> all;
    near(damaged, {first.latitude, first.longitude, first.at}, std::numbers::pi, SIZE_MAX, all);
    nearest(damaged, {first.latitude, first.longitude, first.at}, found);
    EXPECT_TRUE(damaged.damaged);
    closeFile(damaged);
    EXPECT_NE(checkGeoFile(badPoint), std::vector<std::string>{});

    std::string badCell = bytes;
    std::memcpy(badCell.data() + file.cellsAt + CellBytes + 4, &huge, 4);  // the second cell's first point
    havrel::fixture::writeFile(dir + "/cell.geo", badCell);
    EXPECT_FALSE(openFile(dir + "/cell.geo", damaged, problem));
    EXPECT_EQ(problem, "damaged grid at cell 2; keru check tells more");
    EXPECT_NE(checkGeoFile(badCell), std::vector<std::string>{});

    EXPECT_EQ(checkGeoFile(bytes.substr(0, 12)),
              std::vector<std::string>{"file is 12 bytes, too short for its 64-byte header"});
    std::string shortened = bytes.substr(0, bytes.size() - 1);
    havrel::fixture::writeFile(dir + "/short.geo", shortened);
    EXPECT_FALSE(openFile(dir + "/short.geo", damaged, problem));
    EXPECT_EQ(problem.substr(0, 8), "file is ");
    havrel::fixture::removeTree(dir);
}

}  // namespace
}  // namespace keru::geo
