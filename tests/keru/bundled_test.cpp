// The bundled data as the build installs it: a valid file that answers every
// ZIP code of the list with its own city and state, through the searches the
// form uses.
#include <gtest/gtest.h>

#include <sstream>

#include "check.h"
#include "dump.h"
#include "names.h"
#include "run_keru.h"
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

}  // namespace
}  // namespace keru
