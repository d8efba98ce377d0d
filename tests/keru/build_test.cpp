// Building a data file from a ZIP list, byte for byte, and dumping it back.
#include <gtest/gtest.h>

#include <filesystem>

#include "build.h"
#include "check.h"
#include "dump.h"
#include "run_keru.h"
#include "sample.h"
#include "zip_list.h"

namespace keru {
namespace {

// Takes a list through the reader and makeTables. A problem in the list fails the calling test
// without ending it: ASSERT cannot be used in a function that returns a value.
Tables tablesOf(const std::string& csv) {
    std::vector<std::string> problems;
    std::vector<ZipRow> rows = readZipList("sample.csv", csv, problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
    return makeTables(rows);
}

TEST(Build, GivesTheExactBytesOfTheSample) {
    std::string bytes = dataFileBytes(tablesOf(test::SampleCsv));
    EXPECT_EQ(bytes, test::sampleDataFile());
    EXPECT_TRUE(checkDataFile(bytes).empty());
}

// Both names have 20 characters, two more than a record holds. Shortening a word is enough for
// each: MLS brings the first to exactly 18, JCT the second to 15, so neither is cut off at the
// end.
TEST(Build, ListsTheShortenedNamesAndWhetherTheyMerged) {
    Tables tables = tablesOf(test::SampleCsv);
    ASSERT_EQ(tables.shortened.size(), 2u);
    EXPECT_EQ(tables.shortened[0].state, "PA");
    EXPECT_EQ(tables.shortened[0].original, "MOUNT PLEASANT MILLS");
    EXPECT_EQ(tables.shortened[0].stored, "MOUNT PLEASANT MLS");
    EXPECT_TRUE(tables.shortened[0].merged);
    EXPECT_EQ(tables.shortened[1].original, "WHITE RIVER JUNCTION");
    EXPECT_EQ(tables.shortened[1].stored, "WHITE RIVER JCT");
    EXPECT_FALSE(tables.shortened[1].merged);
}

// The dump has to be a list the reader accepts without a problem. It carries the stored names,
// which already fit, so the second build has nothing left to shorten and must arrive at the same
// records.
TEST(Build, DumpGivesTheNormalisedListAndBuildingThatGivesTheSameBytes) {
    std::string bytes = dataFileBytes(tablesOf(test::SampleCsv));
    std::string dumped = dumpDataFile(bytes);
    EXPECT_EQ(dumped, test::SampleDump);
    EXPECT_EQ(dataFileBytes(tablesOf(dumped)), bytes);
}

TEST(Build, NamesThatBecomeOneRecordAreOneCityWhateverTheirOrder) {
    // Cut to the same 18 letters: with a name that fits (MN), only long ones
    // (WI), and one alone (NY); listed out of order and apart.
    Tables tables = tablesOf("zip,city,state\n"
                             "00003,Abcdefghijklmnopqrs,MN\n"
                             "00001,Abcdefghijklmnopqr,MN\n"
                             "00005,Abcdefghijklmnopqrs,WI\n"
                             "00008,Zyxwvutsrqponmlkjih,NY\n"
                             "00002,abcdefghijklmnopqrs,mn\n"
                             "00004,Abcdefghijklmnopqrt,MN\n"
                             "00006,Abcdefghijklmnopqrst,MN\n"
                             "00007,Abcdefghijklmnopqrt,WI\n");
    // Cities come out by state and then name, not by ZIP code: NY stands before WI although its
    // one row has the highest ZIP code.
    ASSERT_EQ(tables.cities.size(), 3u);
    EXPECT_EQ(tables.cities[0].state + " " + tables.cities[0].name, "MN ABCDEFGHIJKLMNOPQR");
    EXPECT_EQ(tables.cities[1].state + " " + tables.cities[1].name, "NY ZYXWVUTSRQPONMLKJI");
    EXPECT_EQ(tables.cities[2].state + " " + tables.cities[2].name, "WI ABCDEFGHIJKLMNOPQR");
    // Neighbouring ZIP codes share a range as long as their city is the same. ZIP code 6 has the
    // city of 1 to 4, but 5 lies between them with another, so it starts a new range.
    ASSERT_EQ(tables.ranges.size(), 5u);  // 1-4 MN, 5 WI, 6 MN, 7 WI, 8 NY
    std::vector<std::string> shortened;
    for (const ShortenedName& name : tables.shortened)
        shortened.push_back(name.state + " " + name.original + (name.merged ? " merged" : ""));
    // Eight rows give six entries: the name of 00001 fits and is not listed, and 00002 and 00003
    // are the same name once in capitals. The two WI names count as merged because they share a
    // record with each other, though no name that fits is there.
    EXPECT_EQ(shortened, (std::vector<std::string>{"MN ABCDEFGHIJKLMNOPQRS merged", "MN ABCDEFGHIJKLMNOPQRST merged",
                                                   "MN ABCDEFGHIJKLMNOPQRT merged", "NY ZYXWVUTSRQPONMLKJIH",
                                                   "WI ABCDEFGHIJKLMNOPQRS merged", "WI ABCDEFGHIJKLMNOPQRT merged"}));
}

// City numbers start at 1, so the lone range, which begins and ends at 12345, names city 1.
TEST(Build, ASingleRowMakesOneRangeAndOneCity) {
    EXPECT_EQ(dataFileBytes(tablesOf("zip,city,state\n12345,Solo,TX\n")),
              havrel::fixture::dataFileBytes({{12345, 12345, 1}}, {{"TX", "SOLO", 1}}));
}

TEST(Build, GivesAFileOfSeveralBlocksWholeAndStopsWhenTheWriterFails) {
    // 9000 ZIP codes two apart, a range each, of 3000 towns in turn: the
    // file is about 150 KB, more than two blocks, with records across the
    // blocks' ends; its tables are plain from the list.
    constexpr int Rows = 9000, Towns = 3000;
    // Pads the number to five digits, as in T00007, so that the order of the names is the order of
    // the numbers. Unpadded, T10 would sort before T2 and the city numbers expected below would be
    // wrong.
    auto town = [](int k) {
        std::string name = std::to_string(k);
        return "T" + std::string(5 - name.size(), '0') + name;
    };
    std::string csv = "zip,city,state\n";
    std::vector<havrel::fixture::ZipRange> ranges;
    std::vector<havrel::fixture::City> cities;
    // Row 3000, for example, is ZIP code 06000 with town T00000 again, so its range names city 1,
    // as row 0 does.
    for (int k = 0; k < Rows; ++k) {
        std::string zip = std::to_string(2 * k);
        csv += std::string(5 - zip.size(), '0') + zip + "," + town(k % Towns) + ",AA\n";
        ranges.push_back({2 * k, 2 * k, k % Towns + 1});
    }
    for (int k = 0; k < Towns; ++k) cities.push_back({"AA", town(k), k + 1});
    std::vector<std::string> problems;
    const ZipList list = readPackedZipList("many.csv", csv, problems);
    ASSERT_TRUE(problems.empty()) << problems[0];

    std::string whole;
    std::vector<std::size_t> blocks;
    // Collects the blocks as they come; returning true asks for the next one.
    putDataFile(list, nullptr, [&](std::string_view block) {
        blocks.push_back(block.size());
        whole += block;
        return true;
    });
    EXPECT_EQ(whole, havrel::fixture::dataFileBytes(ranges, cities));
    EXPECT_GT(blocks.size(), 2u);
    // No block may exceed 65,536 bytes, wherever a record happens to be split.
    for (std::size_t size : blocks) EXPECT_LE(size, std::size_t{1} << 16);
    EXPECT_EQ(dataFileImage(list, nullptr), whole);

    // The writer accepts the first block and refuses the second, so a third call would leave calls
    // at 3.
    int calls = 0;
    putDataFile(list, nullptr, [&](std::string_view) { return ++calls < 2; });
    EXPECT_EQ(calls, 2) << "blocks went on to a writer that had failed";
}

// The new contents are shorter than the old, so a file overwritten in place without being cut
// would show the old tail. The directory starts out empty, which lets the listing reveal any extra
// file.
TEST(WriteFileAtomically, ReplacesTheFileWholeAndLeavesNothingElse) {
    std::string dir = havrel::fixture::makeTempDir();
    std::string path = havrel::fixture::writeFile(dir + "/keru.dat", "old contents");
    std::string problem;
    ASSERT_TRUE(writeFileAtomically(path, "new", problem)) << problem;
    EXPECT_EQ(test::readFile(path), "new");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"keru.dat"}) << "a temporary file was left behind";
    havrel::fixture::removeTree(dir);
}

// There is no file at the path beforehand. The empty block must be reported as written and add
// nothing, since a false result would look like a failed write to the maker.
TEST(WriteFileAtomically, WritesWhatItsMakerGivesBlockByBlock) {
    std::string dir = havrel::fixture::makeTempDir();
    std::string path = dir + "/keru.dat";
    std::string problem;
    ASSERT_TRUE(writeFileAtomically(
        path,
        [](const BlockWriter& write) {
            for (const char* block : {"first ", "", "second ", "third"}) ASSERT_TRUE(write(block));
        },
        problem))
        << problem;
    EXPECT_EQ(test::readFile(path), "first second third");
    havrel::fixture::removeTree(dir);
}

// The failure comes back as false with the path in the problem text, so a caller can tell the user
// which file it was.
TEST(WriteFileAtomically, SaysWhyWhenTheDirectoryIsMissing) {
    std::string problem;
    EXPECT_FALSE(writeFileAtomically("/nonexistent-keru-dir/keru.dat", "x", problem));
    EXPECT_NE(problem.find("/nonexistent-keru-dir/keru.dat"), std::string::npos) << problem;
}

}  // namespace
}  // namespace keru
