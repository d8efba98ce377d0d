// keru check on purposely broken files: each fault found and named with its
// records, and nothing said of a valid file.
#include <gtest/gtest.h>

#include <functional>

#include "check.h"
#include "support/fixture.h"

namespace keru {
namespace {

using havrel::fixture::City;
using havrel::fixture::ZipRange;

// Three ranges and two cities: zip record i at offset 9i, the city count at
// 36, city record j at 36 + 23j, 105 bytes in all.
struct Records {
    // Both ends are inclusive, so the ranges hold 5 + 1 + 11 = 17 codes. The gaps between them let
    // a case move one record and cause one fault only. The third number is a city index counted
    // from 1: ranges 1 and 3 both name city 1.
    std::vector<ZipRange> ranges{{1, 5, 1}, {10, 10, 2}, {20, 30, 1}};
    // Sorted by state, then name. The last field is a zip index counted from 1, so city 1 points
    // to range 1 and city 2 to range 2, and those ranges point back.
    std::vector<City> cities{{"AA", "ONE", 1}, {"BB", "TWO", 2}};
};

// Encodes the tables just as they stand, so a case can put in a reversed range or an index of 0
// and still get a file. Cases that need a byte outside the code digits patch the result at an
// offset taken from the layout above: 15 is 9 * 1 + 6, where record 1's city index starts, and 104
// is 36 + 23 * 2 + 22, the last byte.
std::string bytesOf(const Records& r) { return havrel::fixture::dataFileBytes(r.ranges, r.cities); }

// Messages count records from 1 but offsets and places from 0: in AA, O, byte 13, that byte is at
// place 3. An empty table is reported alone, though the other table's indexes then name nothing.
// Since ends are inclusive, 1-5 and 5-10 overlap, while two equal starts count as out of order.
TEST(Check, NamesEveryFaultWithItsRecords) {
    struct Case {
        const char* what;
        // Takes a fresh sample by reference, spoils it and returns the file's bytes; the cases on
        // short files cut or replace the bytes and leave the tables as they are.
        std::function<std::string(Records&)> make;
        // The complete list in the order the check reports it, empty for a valid file. In the last
        // case a record's city index comes before its reversed range, and zip ranges come before
        // cities.
        std::vector<std::string> faults;
    } cases[] = {
        {"valid", [](Records& r) { return bytesOf(r); }, {}},
        {"no zip range", [](Records& r) { r.ranges.clear(); return bytesOf(r); },
         {"zip range count is 0; the file needs at least one record"}},
        {"no city", [](Records& r) { r.cities.clear(); return bytesOf(r); },
         {"city count is 0; the file needs at least one record"}},
        {"count not in the code", [](Records& r) { std::string b = bytesOf(r); b[0] = ' '; return b; },
         {"zip range count: byte 32 at offset 0 is not a code digit (126 to 172)"}},
        {"too short for the first count", [](Records&) { return std::string("ab"); },
         {"file is 2 bytes, too short to hold the zip range count at offset 0"}},
        {"too short for the second count", [](Records& r) { return bytesOf(r).substr(0, 36); },
         {"file is 36 bytes, too short to hold the city count at offset 36"}},
        {"shorter than its counts", [](Records& r) { return bytesOf(r).substr(0, 104); },
         {"file is 104 bytes but its counts (3 zip ranges, 2 cities) need 105"}},
        {"start above end", [](Records& r) { r.ranges[1] = {12, 10, 2}; return bytesOf(r); },
         {"zip range record 2: start 00012 is above its end 00010"}},
        {"ranges out of order", [](Records& r) { r.ranges[2] = {8, 8, 1}; return bytesOf(r); },
         {"zip range records 2 and 3 are out of order: 00010 then 00008"}},
        {"two ranges with one start", [](Records& r) { r.ranges[2] = {10, 12, 1}; return bytesOf(r); },
         {"zip range records 2 and 3 are out of order: 00010 then 00010"}},
        {"ranges overlap", [](Records& r) { r.ranges[1] = {5, 10, 2}; return bytesOf(r); },
         {"zip range records 1 and 2 overlap: 00001-00005 and 00005-00010"}},
        {"city index 0", [](Records& r) { r.ranges[0].city = 0; return bytesOf(r); },
         {"zip range record 1: city index 0 names no city record (1 to 2)"}},
        {"city index past the table", [](Records& r) { r.ranges[2].city = 3; return bytesOf(r); },
         {"zip range record 3: city index 3 names no city record (1 to 2)"}},
        {"ZIP code above 99999", [](Records& r) { r.ranges[2].end = 100000; return bytesOf(r); },
         {"zip range record 3: 100000 is not a ZIP code (above 99999)"}},
        {"city index not in the code", [](Records& r) { std::string b = bytesOf(r); b[15] = '\xC8'; return b; },
         {"zip range record 1 city index: byte 200 at offset 15 is not a code digit (126 to 172)"}},
        {"range end with byte 13", [](Records& r) { std::string b = bytesOf(r); b[22] = '\r'; return b; },
         {"zip range record 2 end: byte 13 at offset 22 is not a code digit (126 to 172)"}},
        {"cities out of order", [](Records& r) { r.cities[1].state = "AA"; r.cities[1].name = "HONE"; return bytesOf(r); },
         {"city records 1 and 2 are out of order"}},
        {"one city twice, in other cases", [](Records& r) { r.cities[1] = {"aa", "one", 2}; return bytesOf(r); },
         {"city records 1 and 2 have the same state and name"}},
        {"zip index 0", [](Records& r) { r.cities[0].zipIndex = 0; return bytesOf(r); },
         {"city record 1: zip index 0 names no zip range record (1 to 3)"}},
        {"zip index past the table", [](Records& r) { r.cities[1].zipIndex = 4; return bytesOf(r); },
         {"city record 2: zip index 4 names no zip range record (1 to 3)"}},
        {"byte 13 in a name", [](Records& r) { r.cities[0].name = "O\rNE"; return bytesOf(r); },
         {"city record 1: byte 13 at place 3 of its state and name"}},
        {"byte 26 in a state", [](Records& r) { r.cities[1].state = "B\x1A"; return bytesOf(r); },
         {"city record 2: byte 26 at place 1 of its state and name"}},
        {"zip index not in the code", [](Records& r) { std::string b = bytesOf(r); b[104] = '\x1A'; return b; },
         {"city record 2 zip index: byte 26 at offset 104 is not a code digit (126 to 172)"}},
        {"several faults, all named",
         [](Records& r) { r.ranges[0] = {7, 6, 9}; r.cities[0].zipIndex = 0; return bytesOf(r); },
         {"zip range record 1: city index 9 names no city record (1 to 2)",
          "zip range record 1: start 00007 is above its end 00006",
          "city record 1: zip index 0 names no zip range record (1 to 3)"}},
    };
    for (Case& c : cases) {
        // Made anew for each case, because make changes it in place and one case's fault would
        // otherwise carry over to the next.
        Records records;
        // Comparing whole lists also catches a fault reported twice, or a second message that
        // merely follows from the first.
        EXPECT_EQ(checkDataFile(c.make(records)), c.faults) << c.what;
    }
}

// The counts fix the length needed, 105 bytes here, and only a shorter file is at fault. The 14
// bytes added are all below 126, so they would be reported if they were read as code digits.
TEST(Check, AFileLongerThanItsTablesIsValid) {
    EXPECT_TRUE(checkDataFile(bytesOf(Records{}) + "trailing bytes").empty());
}

// The 17 is the sum of end - start + 1 over the three ranges, not a count of records.
TEST(Check, DescribesAValidFile) {
    EXPECT_EQ(describeDataFile(bytesOf(Records{})), "3 zip ranges holding 17 ZIP codes, 2 cities");
}

}  // namespace
}  // namespace keru
