// keru.geo from the command line: build with --geo and what it refuses,
// check and dump, zip --long, distance, near and nearest on a small list,
// hostile queries, and every geographic command without the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "geo_build.h"
#include "geo_file.h"
#include "run_keru.h"
#include "support/fixture.h"

namespace keru {
namespace {

using test::runKeru;

// Two Los Angeles ZIP codes a few miles apart, New York, two Aleutian points
// on either side of longitude 180, a military post office and a Puerto Rico
// ZIP code without coordinates.
const std::string ZipList =
    "zip,city,state\n"
    "10001,New York,NY\n"
    "90210,Beverly Hills,CA\n"
    "90211,Beverly Hills,CA\n"
    "99500,Attu,AK\n"
    "99546,Adak,AK\n"
    "09001,APO,AE\n"
    "00601,Adjuntas,PR\n";

const std::string GeoList =
    "zip,county,latitude,longitude\r\n"
    "10001,New York,40.7484,-73.9967\r\n"
    "90210,Los Angeles,34.0901,-118.4065\r\n"
    "90211,\"Los Angeles, City\",34.0652,-118.383\r\n"
    "99500,Aleutians West,52.8,173.2\r\n"
    "99546,Aleutians West,51.88,-176.6581\r\n"
    "09001,,,\r\n"
    "00601,Adjuntas,,\r\n";

class GeoCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = havrel::fixture::makeTempDir();
        havrel::fixture::writeFile(dir + "/zips.csv", ZipList);
        havrel::fixture::writeFile(dir + "/geo.csv", GeoList);
        test::Run built = runKeru({"build", "zips.csv", "--geo", "geo.csv", "-o", "keru.dat"}, dir);
        ASSERT_EQ(built.status, 0) << built.err;
        // The same data file alone, for the commands that must do without.
        bare = dir + "/bare";
        ASSERT_EQ(std::system(("mkdir " + bare + " && cp " + dir + "/keru.dat " + bare).c_str()), 0);
    }
    static void TearDownTestSuite() { havrel::fixture::removeTree(dir); }
    static std::string dir, bare;
};
std::string GeoCli::dir, GeoCli::bare;

TEST_F(GeoCli, BuildWritesTheFileBesideTheDataFileAndCheckAndDumpReadIt) {
    test::Run check = runKeru({"check", "keru.geo"}, dir);
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "keru.geo: valid: 7 ZIP codes, 5 with coordinates, 5 counties, 4 grid cells\n");
    test::Run dump = runKeru({"dump", "keru.geo"}, dir);
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out,
              "zip,county,latitude,longitude\n"
              "00601,Adjuntas,,\n"
              "09001,,,\n"
              "10001,New York,40.7484,-73.9967\n"
              "90210,Los Angeles,34.0901,-118.4065\n"
              "90211,\"Los Angeles, City\",34.0652,-118.383\n"
              "99500,Aleutians West,52.8,173.2\n"
              "99546,Aleutians West,51.88,-176.6581\n");
    // A name without .dat gets .geo added.
    EXPECT_EQ(runKeru({"build", "zips.csv", "--geo", "geo.csv", "-o", "other"}, dir).status, 0);
    EXPECT_EQ(test::readFile(dir + "/other.geo"), test::readFile(dir + "/keru.geo"));
}

TEST_F(GeoCli, ZipLongAddsCountyAndCoordinatesAndSaysWhereThereAreNone) {
    test::Run run = runKeru({"zip", "--long", "90211", "00601", "09001", "99500"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "90211,BEVERLY HILLS,CA,\"Los Angeles, City\",34.0652,-118.383\n"
              "00601,ADJUNTAS,PR,Adjuntas,,\n"
              "09001,APO,AE,,,\n"
              "99500,ATTU,AK,Aleutians West,52.8,173.2\n");
    EXPECT_EQ(run.err, "keru: 00601: has no coordinates\nkeru: 09001: has no coordinates\n");
    run = runKeru({"zip", "--long", "-"}, dir, "10001\n12345\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "10001,NEW YORK,NY,New York,40.7484,-73.9967\n");
    EXPECT_EQ(run.err, "keru: 12345: no such ZIP code\n");
}

// --long is one more part of zip's rows: it goes with JSON (null where
// keru.geo has nothing), the header, kept misses and blank lines (five empty
// fields), ZIP+4 and prefixes.
TEST_F(GeoCli, ZipLongGoesWithEveryOtherZipOption) {
    struct Case {
        std::vector<std::string> args;
        std::string input, out, err;
        int status;
    } cases[] = {
        {{"zip", "--long", "--json", "90211", "09001", "00601"},
         "",
         "{\"zip\":\"90211\",\"city\":\"BEVERLY HILLS\",\"state\":\"CA\",\"county\":\"Los Angeles, City\","
         "\"latitude\":34.0652,\"longitude\":-118.383}\n"
         "{\"zip\":\"09001\",\"city\":\"APO\",\"state\":\"AE\",\"county\":null,\"latitude\":null,\"longitude\":null}\n"
         "{\"zip\":\"00601\",\"city\":\"ADJUNTAS\",\"state\":\"PR\",\"county\":\"Adjuntas\",\"latitude\":null,"
         "\"longitude\":null}\n",
         "keru: 09001: has no coordinates\nkeru: 00601: has no coordinates\n", 0},
        {{"zip", "--header", "--long", "--keep-misses", "-"},
         "99546-0001\n\n12345\n995461234\n",
         "zip,city,state,county,latitude,longitude\n"
         "99546,ADAK,AK,Aleutians West,51.88,-176.6581\n,,,,,\n12345,,,,,\n99546,ADAK,AK,Aleutians West,51.88,-176.6581\n",
         "keru: 12345: no such ZIP code\n", 1},
        {{"zip", "--long", "--json", "--keep-misses", "-"},
         "12345\n\n10001\n",
         "{\"zip\":\"12345\",\"found\":false}\n{\"found\":false}\n"
         "{\"zip\":\"10001\",\"city\":\"NEW YORK\",\"state\":\"NY\",\"county\":\"New York\",\"latitude\":40.7484,"
         "\"longitude\":-73.9967}\n",
         "keru: 12345: no such ZIP code\n", 1},
        {{"zip", "--long", "--prefix", "9021"},
         "",
         "90210,BEVERLY HILLS,CA,Los Angeles,34.0901,-118.4065\n"
         "90211,BEVERLY HILLS,CA,\"Los Angeles, City\",34.0652,-118.383\n",
         "", 0},
        {{"zip", "--long", "--header", "--json", "90210"}, "", "", "keru: --header is for CSV, not --json\n", 2},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir, c.input);
        EXPECT_EQ(run.out, c.out) << c.args[1] << " " << c.args[2];
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.args[1] << " " << c.args[2];
        EXPECT_EQ(run.status, c.status) << c.args[1] << " " << c.args[2];
    }
}

// A keru.geo made from another list: a ZIP code of keru.dat that it lacks
// gets empty fields, is named, and the status is 1.
TEST_F(GeoCli, ZipLongNamesAZipCodeThatKeruGeoLacks) {
    std::string other = dir + "/other-list";
    ASSERT_EQ(std::system(("mkdir -p " + other).c_str()), 0);
    havrel::fixture::writeFile(other + "/zips.csv", ZipList + "20001,Washington,DC\n");
    ASSERT_EQ(runKeru({"build", "zips.csv", "-o", "keru.dat"}, other).status, 0);
    ASSERT_EQ(std::system(("cp " + dir + "/keru.geo " + other).c_str()), 0);
    for (bool json : {false, true}) {
        std::vector<std::string> args = {"zip", "--long", "20001", "10001"};
        if (json) args.push_back("--json");
        test::Run run = runKeru(args, other);
        EXPECT_EQ(run.out, json ? "{\"zip\":\"20001\",\"city\":\"WASHINGTON\",\"state\":\"DC\",\"county\":null,"
                                  "\"latitude\":null,\"longitude\":null}\n"
                                  "{\"zip\":\"10001\",\"city\":\"NEW YORK\",\"state\":\"NY\",\"county\":\"New York\","
                                  "\"latitude\":40.7484,\"longitude\":-73.9967}\n"
                                : "20001,WASHINGTON,DC,,,\n10001,NEW YORK,NY,New York,40.7484,-73.9967\n");
        EXPECT_EQ(run.err, "keru: 20001: not in keru.geo, which does not match keru.dat\n");
        EXPECT_EQ(run.status, 1);
    }
}

// Distances: the haversine of the listed coordinates on a sphere of radius
// 3958.7613 miles (6371.0088 km), worked out independently, to the hundredth
// printed. On the WGS84 ellipsoid 90210 to 10001 is 2458.74 miles and 90210
// to 90211 2.182 miles: a sphere is within 0.5% of that, as these are.
TEST_F(GeoCli, DistanceInMilesAndKilometresSinglyAndInABatch) {
    struct Case {
        std::vector<std::string> args;
        std::string input, out, err;
        int status;
    } cases[] = {
        {{"distance", "90210", "10001"}, "", "90210,10001,2453.32\n", "", 0},
        {{"distance", "--km", "90210", "10001"}, "", "90210,10001,3948.24\n", "", 0},
        {{"distance", "90210", "90211"}, "", "90210,90211,2.18\n", "", 0},
        {{"distance", "90210", "90210"}, "", "90210,90210,0.00\n", "", 0},
        // Across longitude 180: 10.14 degrees of longitude, not 349.86.
        {{"distance", "99546", "99500"}, "", "99546,99500,432.45\n", "", 0},
        {{"distance", "--km", "99546", "99500"}, "", "99546,99500,695.96\n", "", 0},
        {{"distance", "-"},
         "90210 10001\n90210,90211\r\n\n  99546\t99500  \n00601 10001\n12345,10001\n90210\n9021x 10001\n",
         "90210,10001,2453.32\n90210,90211,2.18\n99546,99500,432.45\n",
         "keru: 00601: has no coordinates\nkeru: 12345: no such ZIP code in keru.geo\nkeru: 90210: needs two ZIP "
         "codes\nkeru: 9021x: not a five-digit ZIP code\n",
         1},
        // Lines of the quick pair's length whose bytes are next to the
        // digits, or a newline where the split is; the last line has none.
        {{"distance", "-"},
         "9021/ 10001\n90210 1000:\n90210\n10001\n90210,10001\n\xb0\xb0\xb0\xb0\xb0 10001\n90210 10001",
         "90210,10001,2453.32\n90210,10001,2453.32\n",
         "keru: 9021/: not a five-digit ZIP code\nkeru: 1000:: not a five-digit ZIP code\nkeru: 90210: needs two ZIP "
         "codes\nkeru: 10001: needs two ZIP codes\nkeru: \\xb0\\xb0\\xb0\\xb0\\xb0: not a five-digit ZIP code\n",
         1},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir, c.input);
        EXPECT_EQ(run.out, c.out) << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args.back();
        EXPECT_EQ(run.status, c.status) << c.args.back();
    }
}

// --json gives the same answers as JSON objects, one a line; a batch of near
// still ends each answer with an empty line, and a failed query gives none.
TEST_F(GeoCli, DistanceNearAndNearestInJson) {
    struct Case {
        std::vector<std::string> args;
        std::string input, out;
        int status;
    } cases[] = {
        {{"distance", "--json", "90210", "10001"}, "", "{\"from\":\"90210\",\"to\":\"10001\",\"miles\":2453.32}\n", 0},
        {{"distance", "--json", "--km", "-"},
         "90210 10001\n12345 10001\n90210,90211\n",
         "{\"from\":\"90210\",\"to\":\"10001\",\"km\":3948.24}\n{\"from\":\"90210\",\"to\":\"90211\",\"km\":3.51}\n", 1},
        {{"near", "--json", "90210", "3"}, "", "{\"zip\":\"90210\",\"miles\":0.00}\n{\"zip\":\"90211\",\"miles\":2.18}\n", 0},
        {{"near", "--json", "--km", "-"},
         "90210 1\n99546 800\n",
         "{\"zip\":\"90210\",\"km\":0.00}\n\n{\"zip\":\"99546\",\"km\":0.00}\n{\"zip\":\"99500\",\"km\":695.96}\n\n", 0},
        {{"nearest", "--json", "-"}, "51.9,-176.6\n", "{\"zip\":\"99546\",\"miles\":2.84}\n", 0},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir, c.input);
        EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args.back() << run.err;
    }
}

TEST_F(GeoCli, NearAndNearestAcrossLongitude180AndInBatches) {
    struct Case {
        std::vector<std::string> args;
        std::string input, out, err;
        int status;
    } cases[] = {
        {{"near", "90210", "5"}, "", "90210,0.00\n90211,2.18\n", "", 0},
        {{"near", "--limit", "1", "90210", "5"}, "", "90210,0.00\n", "", 0},
        {{"near", "99546", "500"}, "", "99546,0.00\n99500,432.45\n", "", 0},
        {{"near", "52.5,179.9", "300"}, "", "99546,151.94\n99500,281.51\n", "", 0},
        {{"near", "--km", "99546", "700"}, "", "99546,0.00\n99500,695.96\n", "", 0},
        {{"near", "0,0", "100"}, "", "", "keru: 0,0 100: no ZIP code within that many miles\n", 1},
        {{"nearest", "52.5,179.9"}, "", "99546,151.94\n", "", 0},
        {{"nearest", "52.5,-180"}, "", "99546,147.88\n", "", 0},
        {{"nearest", "40.7484,-73.9967"}, "", "10001,0.00\n", "", 0},
        {{"nearest", "-90,0"}, "", "90211,8572.09\n", "", 0},
        {{"near", "-"}, "90210 3\n99546 1\n00601 5\n40.7, -74 20\n",
         "90210,0.00\n90211,2.18\n\n99546,0.00\n\n\n10001,3.35\n\n", "keru: 00601: has no coordinates\n", 1},
        {{"nearest", "-"}, "34.09,-118.4\n52.8,173.2\n", "90210,0.37\n99500,0.00\n", "", 0},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir, c.input);
        EXPECT_EQ(run.out, c.out) << c.args[1];
        EXPECT_EQ(run.err, c.err) << c.args[1];
        EXPECT_EQ(run.status, c.status) << c.args[1];
    }
}

// With standard error the same file as standard output, each message
// comes where its line was, between the rows before and after it, whether
// those rows took the quick way of a batch or the general one.
TEST_F(GeoCli, MessagesComeInOrderWithTheRowsInOneFile) {
    struct Case {
        std::vector<std::string> args;
        std::string input, out;
        int status = 1;
    } cases[] = {
        {{"zip", "--long", "00601", "90211"}, "",
         "00601,ADJUNTAS,PR,Adjuntas,,\nkeru: 00601: has no coordinates\n"
         "90211,BEVERLY HILLS,CA,\"Los Angeles, City\",34.0652,-118.383\n", 0},
        {{"zip", "--long", "--json", "09001"}, "",
         "{\"zip\":\"09001\",\"city\":\"APO\",\"state\":\"AE\",\"county\":null,\"latitude\":null,\"longitude\":null}\n"
         "keru: 09001: has no coordinates\n", 0},
        {{"distance", "-"}, "90210 10001\n90210 1000\n90210 90211\n12345 10001\n99546,99500\n",
         "90210,10001,2453.32\nkeru: 1000: not a five-digit ZIP code\n90210,90211,2.18\n"
         "keru: 12345: no such ZIP code in keru.geo\n99546,99500,432.45\n"},
        {{"distance", "--json", "-"}, "90210 10001\nxx\n",
         "{\"from\":\"90210\",\"to\":\"10001\",\"miles\":2453.32}\nkeru: xx: needs two ZIP codes\n"},
        {{"near", "-"}, "90210 3\n00601 5\n99546 1\n",
         "90210,0.00\n90211,2.18\n\nkeru: 00601: has no coordinates\n\n99546,0.00\n\n"},
        {{"nearest", "-"}, "34.09,-118.4\n91,0\n52.8,173.2\n",
         "90210,0.37\nkeru: 91,0: the latitude must be a decimal number of degrees from -90 to 90\n99500,0.00\n"},
    };
    for (const Case& c : cases) {
        test::Run run = test::runKeruTogether(c.args, dir, c.input);
        EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(run.status, c.status) << c.args[0];
    }
}

TEST_F(GeoCli, HostileQueriesAreRefusedWithAReason) {
    const std::string latitude = "the latitude must be a decimal number of degrees from -90 to 90";
    const std::string longitude = "the longitude must be a decimal number of degrees from -180 to 180";
    const std::string radius = "the radius must be a decimal number of miles from 0 to 99999";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"nearest", "nan,0"}, "keru: nan,0: " + latitude},
        {{"nearest", "0,nan"}, "keru: 0,nan: " + longitude},
        {{"nearest", "inf,-inf"}, "keru: inf,-inf: " + latitude},
        {{"nearest", "91,0"}, "keru: 91,0: " + latitude},
        {{"nearest", "-90.000001,0"}, "keru: -90.000001,0: " + latitude},
        {{"nearest", "0,180.5"}, "keru: 0,180.5: " + longitude},
        {{"nearest", "1e1,0"}, "keru: 1e1,0: " + latitude},
        {{"nearest", "0x10,0"}, "keru: 0x10,0: " + latitude},
        {{"nearest", "+34,-118"}, "keru: +34,-118: " + latitude},
        {{"nearest", "0034,-118"}, "keru: 0034,-118: " + latitude},
        {{"nearest", "34.0000000000000001,-118"},
         "keru: 34.0000000000000001,-118: the latitude has more than 15 digits after the point"},
        {{"nearest", "34,-118.0000000000000001"},
         "keru: 34,-118.0000000000000001: the longitude has more than 15 digits after the point"},
        {{"near", "90210", "1.1234567890123456"},
         "keru: 90210 1.1234567890123456: the radius has more than 15 digits after the point"},
        {{"nearest", "34.000000000000000x,-118"}, "keru: 34.000000000000000x,-118: " + latitude},
        {{"nearest", "34.,-118"}, "keru: 34.,-118: " + latitude},
        // nearest takes a point only: a ZIP code is named as no point, not
        // as no ZIP code; near takes either.
        {{"nearest", "34"}, "keru: 34: not LAT,LON"},
        {{"nearest", "90210"}, "keru: 90210: not LAT,LON"},
        {{"near", "90210", "-5"}, "keru: 90210 -5: " + radius},
        {{"near", "90210", "nan"}, "keru: 90210 nan: " + radius},
        {{"near", "90210", "1e3"}, "keru: 90210 1e3: " + radius},
        {{"near", "90210", "100000"}, "keru: 90210 100000: " + radius},
        {{"near", "90210x", "5"}, "keru: 90210x: not a ZIP code or LAT,LON"},
    };
    // On the command line a malformed operand is a usage error, as a bad
    // option is: the reason, then the command's usage line.
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir);
        EXPECT_EQ(run.status, 2) << c.args[1];
        EXPECT_EQ(run.out, "") << c.args[1];
        const std::string start = c.err + "\nusage: keru " + c.args[0];
        EXPECT_EQ(run.err.substr(0, start.size()), start) << c.args[1];
    }
    // The same in a batch is a miss (1), and the batch goes on.
    for (const Case& c : cases) {
        std::string line = c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : "");
        test::Run run = runKeru({c.args[0], "-"}, dir, line + "\n");
        EXPECT_EQ(run.status, 1) << line;
        EXPECT_EQ(run.err, c.err + "\n") << line;
    }
    // A huge line is named and skipped, and reading goes on after it.
    test::Run run = runKeru({"nearest", "-"}, dir, std::string(100000, '7') + "\n40.7484,-73.9967\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "10001,0.00\n");
    // Cut where every other message of keru cuts a repeated input.
    EXPECT_EQ(run.err, "keru: " + std::string(100, '7') + "...: line longer than 4096 bytes\n");
    // near ends its answer with an empty line as it does any failed query's,
    // so that a script that counts answers by them keeps its place; whether
    // the line comes in one read or in many.
    for (std::size_t length : {std::size_t{5000}, std::size_t{100000}}) {
        run = runKeru({"near", "--limit", "1", "-"}, dir, "10001 1\n" + std::string(length, '7') + "\n10001 1\n");
        EXPECT_EQ(run.status, 1) << length;
        EXPECT_EQ(run.out, "10001,0.00\n\n\n10001,0.00\n\n") << length;
    }
    for (std::vector<std::string> args : {std::vector<std::string>{"near", "--limit", "0", "90210", "5"},
                                          {"near", "--limit", "x", "90210", "5"},
                                          {"near", "90210"},
                                          {"distance", "90210"},
                                          {"nearest", "--bogus", "1,1"}})
        EXPECT_EQ(runKeru(args, dir).status, 2) << args[1];
}

// A query repeated in a message never brings its control bytes to the
// terminal: they are written as \xHH, singly, in a batch and in a file name.
TEST_F(GeoCli, MessagesRepeatHostileQueriesAsSafeText) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string err;
    } cases[] = {
        {{"distance", "9021\x1b[2J", "10001"}, "", "keru: 9021\\x1b[2J: not a five-digit ZIP code\n"},
        {{"distance", "-"}, "9021\x07 10001\n", "keru: 9021\\x07: not a five-digit ZIP code\n"},
        {{"distance", "-"}, "\x9b" "31m\n", "keru: \\x9b" "31m: needs two ZIP codes\n"},
        {{"near", "-"}, "90210\x1b]0;x\n", "keru: 90210\\x1b]0;x: needs CENTRE and RADIUS\n"},
        {{"nearest", "1\r\x1b[A,2"}, "", "keru: 1\\x0d\\x1b[A,2: the latitude must be a decimal number of degrees from -90 to 90\n"},
        {{"nearest", "--geo", "no\x1b[2Jwhere", "1,2"}, "", "keru: no\\x1b[2Jwhere: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir, c.input);
        // A malformed operand of the command line is a usage error, with
        // the usage line after the reason.
        bool operand = c.input.empty() && c.args[1] != "--geo";
        EXPECT_EQ(run.status, operand ? 2 : 1) << c.args[1];
        EXPECT_EQ(operand ? run.err.substr(0, c.err.size()) : run.err, c.err) << c.args[1];
    }
    test::Run misused = runKeru({"near", "--\x1b[2J", "90210", "5"}, dir);
    EXPECT_EQ(misused.status, 2);
    EXPECT_EQ(misused.err.substr(0, misused.err.find('\n')), "keru: unknown option --\\x1b[2J");
}

TEST_F(GeoCli, WithoutTheFileEveryOtherCommandWorksAndTheGeographicOnesSaySo) {
    EXPECT_EQ(runKeru({"zip", "90210"}, bare).out, "90210,BEVERLY HILLS,CA\n");
    EXPECT_EQ(runKeru({"city", "CA", "BEV"}, bare).out, "90210,BEVERLY HILLS,CA\n");
    EXPECT_EQ(runKeru({"check", "keru.dat"}, bare).status, 0);
    const std::string missing = "keru: keru.geo: no such file: the counties and coordinates are in a keru.geo beside "
                                "keru.dat,\nmade by keru build LIST --geo GEOLIST -o keru.dat\n";
    for (std::vector<std::string> args : {std::vector<std::string>{"zip", "--long", "90210"},
                                          {"distance", "90210", "10001"},
                                          {"distance", "-"},
                                          {"near", "90210", "5"},
                                          {"near", "-f", "keru.dat", "90210", "5"},
                                          {"nearest", "34,-118"}}) {
        test::Run run = runKeru(args, bare, "90210 10001\n");
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(run.err, missing) << args[0];
    }
    // A mistyped -f: the data file it names is missing too, and said first.
    test::Run mistyped = runKeru({"near", "-f", "keru.dta", "90210", "5"}, bare);
    EXPECT_EQ(mistyped.status, 1);
    EXPECT_EQ(mistyped.err, "keru: keru.dta: No such file or directory\n" + std::string("keru: keru.dta.geo") +
                                missing.substr(std::string("keru: keru.geo").size()));
    test::Run named = runKeru({"near", "--geo", "nowhere.geo", "90210", "5"}, bare);
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.err, "keru: nowhere.geo: No such file or directory\n");
    test::Run other = runKeru({"near", "--geo", "keru.dat", "90210", "5"}, bare);
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "keru: keru.dat: not a keru.geo file (it does not begin with KERU.GEO)\n");
}

// A keru.geo that is no regular file is refused by name without waiting on
// it, as a data file is: a FIFO with no writer, a device, a directory; by
// --geo and beside -f FILE.
TEST_F(GeoCli, AGeoFileThatIsNoRegularFileIsRefusedAndNothingWaits) {
    std::string odd = dir + "/odd";
    ASSERT_EQ(std::system(("mkdir " + odd + " && cp " + dir + "/keru.dat " + odd + "/fifo.dat && cp " + dir +
                           "/keru.dat " + odd + "/zero.dat && cp " + dir + "/keru.dat " + odd + "/dir.dat")
                              .c_str()),
              0);
    ASSERT_EQ(::mkfifo((odd + "/fifo.geo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", (odd + "/zero.geo").c_str()), 0);
    ASSERT_EQ(::mkdir((odd + "/dir.geo").c_str(), 0755), 0);
    for (auto [name, reason] : {std::pair<std::string, std::string>{"fifo", "not a regular file"},
                                {"zero", "not a regular file"},
                                {"dir", "Is a directory"}}) {
        const std::string geo = name + ".geo", dat = name + ".dat";
        for (std::vector<std::string> args : {std::vector<std::string>{"near", "-f", dat, "90210", "1"},
                                              {"near", "--geo", geo, "90210", "1"},
                                              {"distance", "--geo", geo, "90210", "10001"},
                                              {"distance", "--geo", geo, "-"},
                                              {"nearest", "--geo", geo, "34,-118"},
                                              {"nearest", "-f", dat, "-"},
                                              {"zip", "--long", "-f", dat, "90210"}}) {
            test::Run run = runKeru(args, odd, "90210 10001\n");
            EXPECT_EQ(run.status, 1) << args[0] << " " << args[2];
            EXPECT_EQ(run.out, "") << args[0] << " " << args[2];
            EXPECT_EQ(run.err, "keru: " + geo + ": " + reason + "\n") << args[0] << " " << args[2];
        }
    }
}

// A record damaged where the queries read it: a ZIP code past 99999 (90210
// with a byte changed, which mod 100000 would look like 21346) and a vector
// no longer of unit length (90211's x with a high bit flipped). check names
// both; every query that would answer from such a record gives no answer
// from it, says the file is damaged, and ends with status 1, the batch of
// distances too (whose table leaves the record out, so the pair takes the
// general way).
TEST_F(GeoCli, ARecordDamagedWhereItIsReadGivesNoAnswerAndSaysTheFileIsDamaged) {
    std::string bytes = test::readFile(dir + "/keru.geo");
    const std::size_t record90210 = 64 + 3 * 28, record90211 = 64 + 4 * 28;
    ASSERT_EQ(static_cast<unsigned char>(bytes[record90210]) | static_cast<unsigned char>(bytes[record90210 + 1]) << 8 |
                  static_cast<unsigned char>(bytes[record90210 + 2]) << 16,
              90210);
    std::string badZip = bytes, badVector = bytes, badLatitude = bytes;
    badZip[record90210 + 2] = 0x03;  // 0x0360A2 = 221346
    badVector[record90211 + 12 + 3] ^= 0x20;  // bit 29 of x
    badLatitude[record90210 + 4 + 2] ^= 0x40;  // 4.19 degrees off: other grid cells, the vector as it was
    havrel::fixture::writeFile(dir + "/zip.geo", badZip);
    havrel::fixture::writeFile(dir + "/vector.geo", badVector);
    havrel::fixture::writeFile(dir + "/latitude.geo", badLatitude);
    for (const char* geo : {"zip.geo", "vector.geo", "latitude.geo"}) {
        test::Run check = runKeru({"check", geo}, dir);
        EXPECT_EQ(check.status, 1) << geo;
        EXPECT_NE(check.err.find(std::string(geo) + ": record "), std::string::npos) << check.err;
    }
    const std::string zipDamaged = "keru: zip.geo is damaged; keru check zip.geo says where\n";
    const std::string vectorDamaged = "keru: vector.geo is damaged; keru check vector.geo says where\n";
    const std::string latitudeDamaged = "keru: latitude.geo is damaged; keru check latitude.geo says where\n";
    struct Case {
        std::vector<std::string> args;
        std::string input, out, err;
    } cases[] = {
        // Both Los Angeles records are left out: 90210 is past 99999, and
        // 90211 is then below the ZIP code before it.
        {{"nearest", "--geo", "zip.geo", "34.0901,-118.4065"}, "", "10001,2453.32\n", zipDamaged},
        {{"near", "--geo", "zip.geo", "34.0901,-118.4065", "5"}, "", "", "keru: 34.0901,-118.4065 5: no ZIP code within "
                                                                         "that many miles\n" + zipDamaged},
        {{"distance", "--geo", "zip.geo", "90211", "10001"}, "", "", zipDamaged},
        {{"distance", "--geo", "vector.geo", "90210", "90211"}, "", "", vectorDamaged},
        {{"distance", "--geo", "vector.geo", "-"}, "90210 90211\n90210 10001\n", "90210,10001,2453.32\n", vectorDamaged},
        {{"distance", "--geo", "vector.geo", "--km", "-"}, "10001,90211\n", "", vectorDamaged},
        {{"near", "--geo", "vector.geo", "90211", "5"}, "", "", vectorDamaged},
        {{"near", "--geo", "vector.geo", "90210", "5"}, "", "90210,0.00\n", vectorDamaged},
        {{"nearest", "--geo", "vector.geo", "34.0652,-118.383"}, "", "90210,2.18\n", vectorDamaged},
        // A centre whose latitude disagrees with its vector would search the wrong cells.
        {{"near", "--geo", "latitude.geo", "90210", "5"}, "", "", latitudeDamaged},
        // A batch tests every record once first; a file with a damaged one
        // is then tested point by point, as a single query is.
        {{"near", "--geo", "vector.geo", "-"}, "90210 5\n", "90210,0.00\n\n", vectorDamaged},
        {{"nearest", "--geo", "vector.geo", "-"}, "34.0652,-118.383\n", "90210,2.18\n", vectorDamaged},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir, c.input);
        EXPECT_EQ(run.status, 1) << c.args[0] << " " << c.args[2] << " " << c.args.back();
        EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args[2] << " " << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args[0] << " " << c.args[2] << " " << c.args.back();
    }
    // zip --long gives the damaged record's ZIP code empty fields.
    ASSERT_EQ(std::system(("cp " + dir + "/keru.dat " + dir + "/vector.dat").c_str()), 0);
    test::Run run = runKeru({"zip", "--long", "-f", "vector.dat", "90211", "10001"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "90211,BEVERLY HILLS,CA,,,\n10001,NEW YORK,NY,New York,40.7484,-73.9967\n");
    EXPECT_EQ(run.err, vectorDamaged);

    // A county name of a damaged file is left out whole rather than let a
    // control byte through to the terminal.
    std::string badCounty = bytes;
    const std::size_t name = badCounty.find("New York");
    ASSERT_NE(name, std::string::npos);
    badCounty[name] = '\x1b';
    havrel::fixture::writeFile(dir + "/county.geo", badCounty);
    ASSERT_EQ(std::system(("cp " + dir + "/keru.dat " + dir + "/county.dat").c_str()), 0);
    for (const auto& [json, out] :
         {std::pair{false, "10001,NEW YORK,NY,,40.7484,-73.9967\n"},
          std::pair{true, "{\"zip\":\"10001\",\"city\":\"NEW YORK\",\"state\":\"NY\",\"county\":null,"
                          "\"latitude\":40.7484,\"longitude\":-73.9967}\n"}}) {
        std::vector<std::string> args = {"zip", "--long", "-f", "county.dat", "10001"};
        if (json) args.push_back("--json");
        run = runKeru(args, dir);
        EXPECT_EQ(run.status, 1) << json;
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, "keru: county.geo is damaged; keru check county.geo says where\n");
    }
}

// The longest keru.geo the format allows (every ZIP code, each in a cell of
// its own, and 65,535 county names of 100 bytes), which is longer than any
// data file, is checked and dumped; one byte more is refused unread.
TEST_F(GeoCli, TheLongestKeruGeoIsCheckedAndDumpedAndALongerOneIsNotRead) {
    std::vector<geo::GeoRow> rows;
    rows.reserve(geo::MaxRecords);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(geo::MaxRecords); ++k) {
        std::string county = "County " + std::to_string(k % geo::MaxCounties);
        county += std::string(geo::MaxCountyBytes - county.size(), 'x');
        std::int32_t row = k / geo::GridColumns, column = k % geo::GridColumns;
        rows.push_back({k, county, true, -90'000'000 + row * geo::CellMicrodegrees + 250'000,
                        -180'000'000 + column * geo::CellMicrodegrees + 250'000});
    }
    std::string bytes = geo::geoFileBytes(rows);
    ASSERT_EQ(bytes.size(), geo::MaxGeoFileBytes);
    havrel::fixture::writeFile(dir + "/longest.geo", bytes);
    havrel::fixture::writeFile(dir + "/longer.geo", bytes + '\0');
    test::Run check = runKeru({"check", "longest.geo"}, dir);
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "longest.geo: valid: 100000 ZIP codes, 100000 with coordinates, 65535 counties, 100000 grid cells\n");
    test::Run dump = runKeru({"dump", "longest.geo"}, dir);
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 100001);
    const std::string head = "zip,county,latitude,longitude\n00000,County 0" +
                             std::string(geo::MaxCountyBytes - 8, 'x') + ",-89.75,-179.75\n";
    EXPECT_EQ(dump.out.substr(0, head.size()), head);
    for (const char* command : {"check", "dump"}) {
        test::Run run = runKeru({command, "longer.geo"}, dir);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err, "keru: longer.geo: longer than any keru.geo file (10815708 bytes); not read\n") << command;
    }
}

// A keru.geo where a CSV list belongs is said so once, not as a fault for
// every line its binary records make.
TEST_F(GeoCli, AKeruGeoGivenAsAListIsSaidSo) {
    const std::string said = "keru: keru.geo is a keru.geo file, not a CSV list\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {{"build", "keru.geo", "-o", "list.dat"}, said, 1},
        {{"build", "zips.csv", "--geo", "keru.geo", "-o", "list.dat"}, said, 1},
        {{"diff", "keru.geo", "keru.dat"}, said + "keru: keru.geo cannot be compared\n", 2},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(run.err, c.err) << c.args[0] << " " << c.args[1];
    }
}

// Each bad list is refused with its line, and neither file is touched.
TEST_F(GeoCli, BuildRefusesCoordinatesOutsideTheirStateAndBadNumbers) {
    const std::string rest = "90210,Los Angeles,34.0901,-118.4065\n90211,,34.0652,-118.383\n99500,,52.8,173.2\n"
                             "99546,,51.88,-176.6581\n09001,,,\n00601,,,\n";
    struct Case {
        std::string first;  // the row of 10001, on line 2
        std::string err;
        std::string header = "zip,county,latitude,longitude\n";
    } cases[] = {
        {"10001,New York,40.7484,73.9967",
         "bad.csv:2: ZIP code 10001 at 40.7484,73.9967 is outside NY (lat 39.9 to 45.6, lon -80.3 to -71.3); the "
         "longitude has the wrong sign"},
        {"10001,New York,34.0901,-118.4065",
         "bad.csv:2: ZIP code 10001 at 34.0901,-118.4065 is outside NY (lat 39.9 to 45.6, lon -80.3 to -71.3)"},
        {"10001,,95,-74", "bad.csv:2: latitude \"95\" is not a number of degrees from -90 to 90"},
        {"10001,,40.7,-181", "bad.csv:2: longitude \"-181\" is not a number of degrees from -180 to 180"},
        {"10001,,NaN,-74", "bad.csv:2: latitude \"NaN\" is not a number of degrees from -90 to 90"},
        {"10001,,40.7,inf", "bad.csv:2: longitude \"inf\" is not a number of degrees from -180 to 180"},
        {"10001,,4.07e1,-74", "bad.csv:2: latitude \"4.07e1\" is not a number of degrees from -90 to 90"},
        // Refused for its length alone, and said so, as near says it.
        {"10001,,40.70000000000000000001,-74",
         "bad.csv:2: latitude \"40.70000000000000000001\" has more than 15 digits after the point"},
        {"10001,,40.7,-74.0000000000000001",
         "bad.csv:2: longitude \"-74.0000000000000001\" has more than 15 digits after the point"},
        {"10001,,40.7,", "bad.csv:2: a latitude needs a longitude and a longitude a latitude"},
        {"10001,New York,40.7,-74,-73", "bad.csv:1: the column longitude is named twice (fields 4 and 5)",
         "zip,county,latitude,longitude,Longitude\n"},
        {"10001,New York,40.7,-74", "bad.csv:1: the first row must name the columns zip, county, latitude and longitude",
         "zip,county,latitude\n"},
        {"10001,\"New\x1b[31mYork\",40.7,-74", "bad.csv:2: county name is not printable UTF-8 of at most 100 bytes"},
        {"10001,New\xff York,40.7,-74", "bad.csv:2: county name is not printable UTF-8 of at most 100 bytes"},
        {"10001,New York,40.7,-74\n09001,,38.1,15.6",
         "bad.csv:3: ZIP code 09001 of AE can have no coordinates: keru knows no bounds for AE\n"
         "bad.csv:8: ZIP code 09001 is given again (line 3)"},
        {"10001,,40.7,-74\n10001,,40.7,-74", "bad.csv:3: ZIP code 10001 is given again (line 2)"},
        // A fault of the CSV itself comes in line order among the others.
        {"10001,,95,-74\n9021\"0,,1,1", "bad.csv:2: latitude \"95\" is not a number of degrees from -90 to 90\n"
                                        "bad.csv:3: quote inside an unquoted field"},
        {"12345,,40.7,-74",
         "bad.csv:2: ZIP code 12345 is not in the ZIP list\nbad.csv: no row for ZIP code 10001 (line 2 of the ZIP list)"},
        // Alaska runs across longitude 180, but not to 160 east.
        {"10001,,40.7,-74\n99500,,52.8,160", "bad.csv:3: ZIP code 99500 at 52.8,160 is outside AK (lat 50.7 to 72.0, "
                                             "lon 171.9 to -129.4); the longitude has the wrong sign\nbad.csv:6: ZIP code 99500 is given again (line 3)"},
    };
    havrel::fixture::writeFile(dir + "/kept.dat", "old");
    havrel::fixture::writeFile(dir + "/kept.geo", "old");
    for (const Case& c : cases) {
        havrel::fixture::writeFile(dir + "/bad.csv", c.header + c.first + "\n" + rest);
        test::Run run = runKeru({"build", "zips.csv", "--geo", "bad.csv", "-o", "kept.dat"}, dir);
        EXPECT_EQ(run.status, 1) << c.first;
        std::size_t faults = static_cast<std::size_t>(std::count(c.err.begin(), c.err.end(), '\n')) + 1;
        EXPECT_EQ(run.err, c.err + "\nkeru: " + std::to_string(faults) + " fault(s) in bad.csv; nothing written\n")
            << c.first;
        EXPECT_EQ(test::readFile(dir + "/kept.dat"), "old");
        EXPECT_EQ(test::readFile(dir + "/kept.geo"), "old");
    }
    // Past 100 faults the rest are counted, not listed.
    std::string many = "zip,county,latitude,longitude\n";
    for (int k = 0; k < 150; ++k) many += "x" + std::to_string(k) + ",,1,1\n";
    havrel::fixture::writeFile(dir + "/bad.csv", many);
    test::Run run = runKeru({"build", "zips.csv", "--geo", "bad.csv", "-o", "kept.dat"}, dir);
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.err.substr(at, end - at));
    ASSERT_EQ(lines.size(), 102u) << run.err;
    EXPECT_EQ(lines[99], "bad.csv:101: ZIP code \"x99\" is not five digits");
    // The rest: 50 bad rows, and a missing row for each ZIP code of the list.
    std::size_t zips = static_cast<std::size_t>(std::count(ZipList.begin(), ZipList.end(), '\n')) - 1;
    EXPECT_EQ(lines[100], "keru: bad.csv: " + std::to_string(50 + zips) + " more fault(s) not listed");
    EXPECT_EQ(lines[101], "keru: " + std::to_string(150 + zips) + " fault(s) in bad.csv; nothing written");
    EXPECT_EQ(test::readFile(dir + "/kept.geo"), "old");
    EXPECT_EQ(runKeru({"build", "zips.csv", "-o", "kept.dat", "--geo"}, dir).status, 2);
}

}  // namespace
}  // namespace keru
