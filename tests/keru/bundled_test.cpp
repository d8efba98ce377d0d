// The bundled data as the build installs it: a valid file that answers every
// ZIP code of the list with its own city and state, through the searches the
// form uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "build.h"
#include "check.h"
#include "dump.h"
#include "names.h"
#include "report.h"
#include "run_keru.h"
#include "zip_list.h"
#include "support/fixture.h"

namespace keru {
namespace {

struct Row {
    std::string zip, city, state;
};

// The bundled list read without keru's CSV reader: it is plain ASCII with
// no quoted field, which this test checks first.
std::vector<Row> bundledRows() {
    std::istringstream lines(test::readFile(BUNDLED_CSV));
    std::vector<Row> rows;
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "zip,city,state");
    while (std::getline(lines, line)) {
        std::size_t first = line.find(','), last = line.rfind(',');
        EXPECT_EQ(line.find('"'), std::string::npos) << line;
        rows.push_back({line.substr(0, first), line.substr(first + 1, last - first - 1), line.substr(last + 1)});
    }
    return rows;
}

// What the data file should say for a row: the name in capitals, shortened
// if it is longer than the file holds.
std::string expectedLine(const Row& row) {
    return row.zip + "," + shortenName(normaliseName(row.city)) + "," + row.state;
}

TEST(BundledData, PassesTheCheck) {
    std::string bytes = test::readFile(BUNDLED_DATA_FILE);
    EXPECT_EQ(checkDataFile(bytes), std::vector<std::string>{});
}

TEST(BundledData, DumpsBackToTheNormalisedList) {
    std::string expected = "zip,city,state\n";
    for (const Row& row : bundledRows()) expected += expectedLine(row) + "\n";
    EXPECT_TRUE(dumpDataFile(test::readFile(BUNDLED_DATA_FILE)) == expected);
}

TEST(BundledData, EveryZipCodeAnswersWithItsCityAndState) {
    std::vector<Row> rows = bundledRows();
    std::string queries;
    for (const Row& row : rows) queries += row.zip + "\n";
    test::Run run = test::runKeru({"zip", "-f", BUNDLED_DATA_FILE, "-"}, ".", queries);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.substr(0, 2000), "");
    std::istringstream answers(run.out);
    std::string answer;
    std::size_t wrong = 0;
    for (const Row& row : rows) {
        if (!std::getline(answers, answer)) answer = "(no answer)";
        if (answer != expectedLine(row) && ++wrong <= 10) ADD_FAILURE() << expectedLine(row) << " answered " << answer;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_FALSE(std::getline(answers, answer)) << "more answers than queries: " << answer;
}

TEST(BundledData, IsFoundBesideKeruWithoutNamingIt) {
    std::string elsewhere = havrel::fixture::makeTempDir();
    test::Run run = test::runKeru({"zip", "90210"}, elsewhere);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "90210,BEVERLY HILLS,CA\n");
    run = test::runKeru({"city", "NY", "NEW Y"}, elsewhere);
    EXPECT_EQ(run.out, "10001,NEW YORK,NY\n");
    havrel::fixture::removeTree(elsewhere);
}

// The postal abbreviations: the states and DC, the territories and freely
// associated states, and the three military ones.
const std::set<std::string> PostalStates = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS",
    "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC",
    "ND", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY",
    "PR", "VI", "GU", "AS", "MP", "FM", "PW", "MH", "AA", "AE", "AP"};

// The military abbreviation of a ZIP code's range, or "" outside them.
std::string militaryState(int zip) {
    if (zip >= 9000 && zip <= 9999) return "AE";
    if (zip >= 34000 && zip <= 34099) return "AA";
    if (zip >= 96200 && zip <= 96699) return "AP";
    return "";
}

TEST(BundledList, HoldsEachZipCodeOnceWithANameAndAPostalState) {
    std::vector<Row> rows = bundledRows();
    ASSERT_GT(rows.size(), 41000u);
    int previous = -1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zip + "," + row.city + "," + row.state);
        ASSERT_EQ(row.zip.size(), 5u);
        ASSERT_EQ(row.zip.find_first_not_of("0123456789"), std::string::npos);
        int zip = std::stoi(row.zip);
        ASSERT_GT(zip, previous) << "not in ascending order, or given twice";
        previous = zip;
        ASSERT_FALSE(row.city.empty());
        ASSERT_EQ(row.city.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz .'-"),
                  std::string::npos);
        ASSERT_NE(row.city.front(), ' ');
        ASSERT_NE(row.city.back(), ' ');
        ASSERT_TRUE(PostalStates.count(row.state));
        // The military abbreviations go with their ranges, and only there.
        std::string military = militaryState(zip);
        if (!military.empty() || row.state == "AA" || row.state == "AE" || row.state == "AP") {
            ASSERT_EQ(row.state, military);
        }
    }
}

// A valid list as keru reads it: no fault, no firm's name, no town under two spellings.
TEST(BundledList, HasNoFirmNameAndNoTownSpelledTwoWays) {
    std::vector<std::string> problems;
    std::vector<ZipRow> rows = readZipList(BUNDLED_CSV, test::readFile(BUNDLED_CSV), problems);
    EXPECT_EQ(problems, std::vector<std::string>{});
    for (const FirmName& name : firmLikeNames(rows)) ADD_FAILURE() << name.firstZip << " " << name.name;
    for (const SpelledTwice& town : abbreviatedTwice(makeTables(rows)))
        ADD_FAILURE() << town.state << " " << town.names.front() << " / " << town.names.back();
    for (const ZipRow& row : rows) EXPECT_NE(row.city, "PHILIP MORRIS") << row.zip;
}

TEST(BundledList, AnswersAsTheCurrentListsDo) {
    struct Case {
        const char* zip;
        const char* answer;  // "" for a ZIP code no longer in use
    } cases[] = {
        {"10048", ""},                          // the World Trade Center's, retired
        {"85220", ""},                          // renumbered
        {"10072", ""},                          // a firm's
        {"11597", ""},                          // a firm's
        {"75036", "75036,FRISCO,TX"},           // new since the 2018 list
        {"75072", "75072,MCKINNEY,TX"},
        {"34249", "34249,SARASOTA,FL"},
        {"72713", "72713,BENTONVILLE,AR"},
        {"85144", "85144,SAN TAN VALLEY,AZ"},
        {"90134", "90134,LOS ANGELES,CA"},
        {"01237", "01237,LANESBOROUGH,MA"},     // LANESBORO in 2018
        {"85120", "85120,APACHE JUNCTION,AZ"},
        {"00801", "00801,ST THOMAS,VI"},        // a territory only the 2018 list has
        {"96799", "96799,PAGO PAGO,AS"},
        {"09001", "09001,APO,AE"},              // military, state by range
        {"96201", "96201,APO,AP"},
        {"34038", "34038,APO,AA"},
    };
    for (const Case& c : cases) {
        test::Run run = test::runKeru({"zip", "-f", BUNDLED_DATA_FILE, c.zip}, ".");
        EXPECT_EQ(run.out, *c.answer ? std::string(c.answer) + "\n" : "") << c.zip;
        EXPECT_EQ(run.status, *c.answer ? 0 : 1) << c.zip;
    }
    // The first city of New York state is a town, not a firm's ZIP code.
    test::Run first = test::runKeru({"city", "-f", BUNDLED_DATA_FILE, "NY", ""}, ".");
    EXPECT_EQ(first.out, "12404,ACCORD,NY\n");
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char ch : line) {
        if (ch == ',')
            fields.emplace_back();
        else
            fields.back() += ch;
    }
    return fields;
}

// us_zip_geo.csv: a row for every ZIP code of the list, in the same order,
// coordinates both given or both empty, and on the right side of the world.
TEST(BundledGeography, HasARowForEachZipCodeOfTheList) {
    std::vector<Row> rows = bundledRows();
    std::istringstream lines(test::readFile(BUNDLED_GEO_CSV));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "zip,county,latitude,longitude");
    std::size_t located = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zip + "," + row.city + "," + row.state);
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line.find('"'), std::string::npos) << line;
        std::vector<std::string> f = fieldsOf(line);
        ASSERT_EQ(f.size(), 4u) << line;
        ASSERT_EQ(f[0], row.zip);
        ASSERT_EQ(f[2].empty(), f[3].empty()) << line;
        if (!militaryState(std::stoi(row.zip)).empty()) {
            ASSERT_EQ(line, row.zip + ",,,");
        }
        if (f[2].empty()) continue;
        ++located;
        char* end = nullptr;
        double latitude = std::strtod(f[2].c_str(), &end);
        ASSERT_EQ(*end, '\0') << line;
        double longitude = std::strtod(f[3].c_str(), &end);
        ASSERT_EQ(*end, '\0') << line;
        ASSERT_TRUE(latitude >= -90 && latitude <= 90) << line;
        ASSERT_TRUE(longitude >= -180 && longitude <= 180) << line;
        // The lower 48 and DC lie north of 24 N and west of 66 W: a longitude
        // of the wrong sign cannot pass.
        static const std::set<std::string> Elsewhere = {"AK", "HI", "PR", "VI", "GU", "AS", "MP",
                                                        "FM", "PW", "MH", "AA", "AE", "AP"};
        if (!Elsewhere.count(row.state)) {
            ASSERT_TRUE(latitude > 24 && latitude < 50) << line;
            ASSERT_TRUE(longitude > -125 && longitude < -66) << line;
        }
    }
    EXPECT_FALSE(std::getline(lines, line)) << "a row for no ZIP code of the list: " << line;
    EXPECT_GT(located, 40000u);
}

}  // namespace
}  // namespace keru
