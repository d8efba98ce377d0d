// What build --report points out beyond shortened names: names that look
// like a firm's, and one town spelled two ways within a state.
#include <gtest/gtest.h>

#include "report.h"
#include "run_keru.h"
#include "support/fixture.h"

namespace keru {
namespace {

// Parses CSV text held in memory; "in.csv" is just the name handed to readZipList. A parse problem
// is recorded with EXPECT_TRUE, so the calling test fails but still receives whatever rows were
// read. The conditional in the message keeps problems[0] from being evaluated on an empty list.
std::vector<ZipRow> rowsOf(const std::string& csv) {
    std::vector<std::string> problems;
    std::vector<ZipRow> rows = readZipList("in.csv", csv, problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
    return rows;
}

// The cases come in near pairs, so that no single shared word can decide: FIRST UNION BANK is a
// firm but GREEN BANK is not, and STATE FARM becomes one only with INSURANCE after it.
TEST(Report, TellsFirmsFromTownsThatShareTheirWords) {
    struct Case {
        const char* name;
        bool firm;
    } cases[] = {
        {"MARDEN KANE INC", true}, {"CITICORP SERVICES INC", true}, {"115 CRM FIRMS", true},
        {"BANK OF NEW YORK", true}, {"FIRST UNION BANK", true}, {"BENEFICIAL NATL BANK", true},
        {"J C PENNEY CO", true}, {"KEMPER INS CO", true}, {"STATE FARM INSURANCE", true},
        {"TN DEPT OF HUMAN SVC", true}, {"CONTEST MAIL", true}, {"GOODWILL GAMES 1990", true},
        {"ALUM BANK", false}, {"GREEN BANK", false}, {"STATE FARM", false}, {"CENTER MORICHES", false},
        {"PETRIFIED FOREST NATL PK", false}, {"COLORADO CITY", false}, {"CORPUS CHRISTI", false},
        {"INCLINE VILLAGE", false}, {"PHILIP MORRIS", false},  // named like a town: no word gives it away
    };
    for (const Case& c : cases) EXPECT_EQ(looksLikeFirm(c.name), c.firm) << c.name;
}

TEST(Report, GathersEachFirmNameWithItsFirstZipCode) {
    // The lottery's ZIP codes arrive as 66652, 66651, 66654 with a Topeka row among them, so the
    // grouping can rely neither on sorted input nor on adjacent rows.
    std::vector<FirmName> names = firmLikeNames(rowsOf(
        "zip,city,state\n10197,Citicorp Services Inc,NY\n10072,Philip Morris,NY\n11597,115 Crm Firms,NY\n"
        "66652,Kansas Lottery,KS\n66653,Topeka,KS\n66651,Kansas Lottery,KS\n66654,Kansas Lottery,KS\n"));
    // An ASSERT, since the lines below index the vector. Three names remain of the five distinct
    // ones: Topeka and Philip Morris are not firm-like.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].state + " " + names[0].name, "KS KANSAS LOTTERY");
    // The lowest ZIP code, not the first one listed, which was 66652.
    EXPECT_EQ(names[0].firstZip, 66651);
    EXPECT_EQ(names[0].zipCount, 3u);
    // Within NY the names are in byte order, where digits come before letters.
    EXPECT_EQ(names[1].name, "115 CRM FIRMS");
    EXPECT_EQ(names[2].name, "CITICORP SERVICES INC");
    EXPECT_EQ(names[2].zipCount, 1u);
}

// Each abbreviation, a group of three, the same words in another state (not
// a pair), and names that only share a prefix (not a pair).
const std::string SpelledTwiceCsv =
    "zip,city,state\n"
    "85117,Apache Junction,AZ\n"
    "85219,Apache Jct,AZ\n"
    "85127,Chandler Heights,AZ\n"
    "85227,Chandler Hts,AZ\n"
    "63301,Saint Charles,MO\n"
    "63302,St Charles,MO\n"
    "63303,St. Charles,MO\n"
    "15666,Mt Pleasant,PA\n"
    "15667,Mount Pleasant,PA\n"
    "46801,Fort Wayne,IN\n"
    "46802,Ft Wayne,IN\n"
    "60174,St Charles,IL\n"
    "60175,Saint Charles Hts Village,IL\n"
    "12345,Stanton,NY\n"
    "12346,Saint Stanton,NY\n";

TEST(Report, FindsOneTownSpelledTwoWaysInAState) {
    std::vector<SpelledTwice> found = abbreviatedTwice(makeTables(rowsOf(SpelledTwiceCsv)));
    std::vector<std::string> lines;
    // Each group is flattened to one string, so a single comparison covers the state, the
    // spellings and the order of both.
    for (const SpelledTwice& town : found) {
        std::string line = town.state;
        for (const std::string& name : town.names) line += " | " + name;
        lines.push_back(line);
    }
    // ST. CHARLES keeps its period and so counts as a third spelling; it follows ST CHARLES
    // because a space sorts before a period.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "AZ | APACHE JCT | APACHE JUNCTION",
                         "AZ | CHANDLER HEIGHTS | CHANDLER HTS",
                         "IN | FORT WAYNE | FT WAYNE",
                         "MO | SAINT CHARLES | ST CHARLES | ST. CHARLES",
                         "PA | MOUNT PLEASANT | MT PLEASANT",
                     }));
}

TEST(Report, BuildReportPrintsThemBeforeTheSummary) {
    std::string dir = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(dir + "/in.csv", "zip,city,state\n85117,Apache Junction,AZ\n85219,Apache Jct,AZ\n"
                                                "10094,Marden Kane Inc,NY\n10001,New York,NY\n");
    test::Run run = test::runKeru({"build", "--report", "in.csv", "-o", "out.dat"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    // Firms are printed before double spellings, hence NY ahead of AZ. The report changes nothing
    // in what is built: the firm and both spellings still count among the 4 cities, and the status
    // is 0.
    EXPECT_EQ(run.out,
              "NY MARDEN KANE INC: looks like a firm's name (10094, 1 ZIP code)\n"
              "AZ APACHE JCT / APACHE JUNCTION: one name spelled 2 ways\n"
              "0 names shortened, 0 of them merged with another; out.dat: 4 ZIP codes, 4 zip ranges, 4 cities\n");
    havrel::fixture::removeTree(dir);
}

}  // namespace
}  // namespace keru
