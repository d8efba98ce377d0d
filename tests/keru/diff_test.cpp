// keru diff: two ZIP lists, each a CSV list or a data file, compared as a data
// file stores them.
#include <gtest/gtest.h>

#include "diff.h"
#include "run_keru.h"
#include "sample.h"

namespace keru {
namespace {

using test::runKeru;

// Against the sample: 00000 removed, 00504 added, 10002 renamed, 81213 moved
// to another state, 00501 in other letters and 10003 with its long name
// spelled out the same once shortened.
const std::string Changed =
    "zip,city,state\n"
    "00501,HOLTSVILLE,NY\n"
    "00502,Holtsville,NY\n"
    "00503,Alpha,NY\n"
    "00504,New Town,NY\n"
    "00505,Holtsville,NY\n"
    "10001,Exactly Eighteen C,CA\n"
    "10002,White River Jct Village,VT\n"
    "10003,Mount Pleasant Mills,PA\n"
    "10004,Mount Pleasant Mills,PA\n"
    "20001,\"Comma, Town\",DC\n"
    "81212,Ca\xC3\xB1on City,CO\n"
    "81213,Canon City,NM\n"
    "99999,Omega,AK\n";

// Changes come in ascending ZIP order, with the total line last. A ZIP code in both lists whose
// city or state differs counts as moved, so the renamed 10002 is listed with 81213. The counts
// cover each list in full: 1 added, 2 moved and 10 the same make the 13 rows of Changed.
const std::string ChangeLines =
    "removed 00000,ALPHA,NY\n"
    "added 00504,NEW TOWN,NY\n"
    "moved 10002,WHITE RIVER JCT,VT -> WHITE RIV JCT VLG,VT\n"
    "moved 81213,CANON CITY,CO -> CANON CITY,NM\n"
    "1 added, 1 removed, 2 moved, 10 the same\n";

// The tests share one directory of inputs, made once for the suite. A test may add files to it but
// must leave these four as they are, since the other tests read them.
class Diff : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = havrel::fixture::makeTempDir();
        havrel::fixture::writeFile(dir + "/sample.csv", test::SampleCsv);
        // These bytes come from the test helper, while changed.dat is built by keru itself from
        // changed.csv, which must therefore be written first.
        havrel::fixture::writeFile(dir + "/sample.dat", test::sampleDataFile());
        havrel::fixture::writeFile(dir + "/changed.csv", Changed);
        // A fatal assertion only returns from this function, which is why it has to return void.
        ASSERT_EQ(runKeru({"build", "changed.csv", "-o", "changed.dat"}, dir).status, 0);
    }
    static void TearDownTestSuite() { havrel::fixture::removeTree(dir); }
    // Static because the suite's set-up has no fixture object, and each test runs in a new one.
    static std::string dir;
};
std::string Diff::dir;

TEST_F(Diff, ListsAddedRemovedAndMovedWhateverKindOfFileEachSideIs) {
    for (const char* before : {"sample.csv", "sample.dat"}) {
        for (const char* after : {"changed.csv", "changed.dat"}) {
            test::Run run = runKeru({"diff", before, after}, dir);
            // Status 1 means the lists differ, 0 that they are the same and 2 that no comparison
            // was made.
            EXPECT_EQ(run.status, 1) << before << " " << after << ": " << run.err;
            EXPECT_EQ(run.out, ChangeLines) << before << " " << after;
            EXPECT_EQ(run.err, "");
        }
    }
    // The other way round, added and removed change places.
    test::Run back = runKeru({"diff", "changed.dat", "sample.csv"}, dir);
    EXPECT_EQ(back.status, 1);
    // The order is still by ZIP code, so 00000 stays first though it is now the added one, and
    // each arrow is reversed.
    EXPECT_EQ(back.out,
              "added 00000,ALPHA,NY\n"
              "removed 00504,NEW TOWN,NY\n"
              "moved 10002,WHITE RIV JCT VLG,VT -> WHITE RIVER JCT,VT\n"
              "moved 81213,CANON CITY,NM -> CANON CITY,CO\n"
              "1 added, 1 removed, 2 moved, 10 the same\n");
}

TEST_F(Diff, TheSameListIsTheSameInEitherForm) {
    // std::pair deduces const char* from the literals, so names of different lengths still give
    // the one type that the braced list needs.
    for (const auto& [before, after] : {std::pair{"sample.csv", "sample.dat"}, std::pair{"sample.dat", "sample.csv"},
                                        std::pair{"changed.csv", "changed.csv"}}) {
        test::Run run = runKeru({"diff", before, after}, dir);
        EXPECT_EQ(run.status, 0) << before << " " << after << ": " << run.err;
        // The total line is printed even when there is no change to list.
        EXPECT_EQ(run.out, "0 added, 0 removed, 0 moved, 13 the same\n");
    }
}

TEST_F(Diff, RefusesFilesItCannotReadAndCommandLinesItDoesNotKnow) {
    havrel::fixture::writeFile(dir + "/bad.csv", "zip,city,state\n123,A,NY\n");
    std::string broken = test::sampleDataFile();
    // 9 * 2 + 6 + 2 is 26 and 0x7D is 125, the offset and the byte that the expected message
    // names.
    broken[9 * 2 + 6 + 2] = '\x7D';  // a city index digit below 126
    havrel::fixture::writeFile(dir + "/broken.dat", broken);
    havrel::fixture::writeFile(dir + "/empty", "");
    // More faults than are listed: the first 100, then how many more.
    std::string many = "zip,city,state\n", manyFaults;
    for (int k = 0; k < 102; ++k) {
        many += "x" + std::to_string(k) + ",A,NY\n";
        if (k < 100)
            manyFaults += "many.csv:" + std::to_string(k + 2) + ": ZIP code \"x" + std::to_string(k) + "\" is not five digits\n";
    }
    havrel::fixture::writeFile(dir + "/many.csv", many);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"diff", "sample.csv", "missing.csv"},
         "keru: cannot read missing.csv: No such file or directory\nkeru: missing.csv cannot be compared\n"},
        {{"diff", "bad.csv", "sample.csv"},
         "bad.csv:2: ZIP code \"123\" is not five digits\nkeru: bad.csv cannot be compared\n"},
        {{"diff", "sample.dat", "broken.dat"},
         "broken.dat: zip range record 2 city index: byte 125 at offset 26 is not a code digit (126 to 172)\n"
         "keru: broken.dat cannot be compared\n"},
        {{"diff", "sample.csv", "many.csv"},
         manyFaults + "keru: many.csv: 2 more fault(s) not listed\nkeru: many.csv cannot be compared\n"},
        {{"diff", "empty", "sample.dat"},
         "empty:1: the first row must name the columns zip, city and state\nkeru: empty cannot be compared\n"},
        {{"diff", "sample.csv"}, "keru: diff takes two files, OLD and NEW\nusage: keru diff OLD NEW\n"},
        {{"diff", "a", "b", "c"}, "keru: diff takes two files, OLD and NEW\nusage: keru diff OLD NEW\n"},
        {{"diff", "--all", "a", "b"}, "keru: unknown option --all\nusage: keru diff OLD NEW\n"},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir);
        EXPECT_EQ(run.status, 2) << c.err;
        // A refusal leaves standard output empty, so a script never takes part of a comparison for
        // a result.
        EXPECT_EQ(run.out, "") << c.err;
        EXPECT_EQ(run.err, c.err);
    }
    test::Run help = runKeru({"diff", "--help"}, dir);
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this tests the first
    // line and lets any further help text follow.
    EXPECT_EQ(help.out.rfind("usage: keru diff OLD NEW\n", 0), 0u);
}

// Calls the comparison directly on short lists in ascending ZIP order, including an empty list on
// either side, which the command's tests do not cover.
TEST(CompareLists, WalksBothListsToTheirEnds) {
    std::vector<ListedZip> none;
    std::vector<ListedZip> some = {{1, "A", "NY"}, {2, "B", "NY"}, {99999, "C", "AK"}};
    ListDifference added = compareLists(none, some);
    EXPECT_EQ(added.added, 3u);
    EXPECT_EQ(added.changes.size(), 3u);
    EXPECT_EQ(changeLine(added.changes.back()), "added 99999,C,AK");
    ListDifference removed = compareLists(some, none);
    EXPECT_EQ(removed.removed, 3u);
    // The number 1 is written with its leading zeros, as 00001.
    EXPECT_EQ(changeLine(removed.changes.front()), "removed 00001,A,NY");
    ListDifference same = compareLists(some, some);
    EXPECT_TRUE(same.changes.empty());
    EXPECT_EQ(same.same, 3u);
    // Interleaved, with the last ZIP code of each list not in the other.
    ListDifference mixed = compareLists({{1, "A", "NY"}, {3, "C", "NY"}, {5, "E", "NY"}},
                                        {{2, "B", "NY"}, {3, "C, D", "NY"}, {4, "D", "NY"}});
    std::string lines;
    // Joining the lines checks their order as well as their content. 00003 is in both lists and
    // gives one moved line, its new city quoted for the comma; 00005 is still reported after the
    // second list has ended at 00004.
    for (const ZipChange& change : mixed.changes) lines += changeLine(change) + "\n";
    EXPECT_EQ(lines,
              "removed 00001,A,NY\nadded 00002,B,NY\nmoved 00003,C,NY -> \"C, D\",NY\nadded 00004,D,NY\n"
              "removed 00005,E,NY\n");
}

}  // namespace
}  // namespace keru
