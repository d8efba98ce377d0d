// keru check refuses every file that keru dump then keru build would not give
// back byte for byte, through checkDataFile then checkRebuildable as keru
// check calls them. These are the cases beside hostile_test's table: bytes a
// screen would act on, a state with a NUL, records that only their place in
// the file makes wrong, and files of unusual shape that must stay valid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build.h"
#include "check.h"
#include "dump.h"
#include "support/fixture.h"
#include "zip_list.h"

namespace keru {
namespace {

using havrel::fixture::dataFileBytes;

std::string withName(const std::string& name) {
    return dataFileBytes({{1, 5, 1}, {10, 10, 2}}, {{"AA", "ONE", 1}, {"BB", name, 2}});
}

std::vector<std::string> faultsOf(const std::string& bytes) {
    std::vector<std::string> faults = checkDataFile(bytes);
    return faults.empty() ? checkRebuildable(bytes) : faults;
}

std::string rebuilt(const std::string& bytes) {
    std::vector<std::string> problems;
    std::vector<ZipRow> rows = readZipList("dump.csv", dumpDataFile(bytes), problems);
    if (!problems.empty() || rows.empty()) return "";
    return dataFileBytes(makeTables(rows));
}

TEST(RoundTrip, CheckRefusesWhatBuildWouldNotWrite) {
    std::string fillerByte = dataFileBytes({{1, 5, 1}}, {{"AA", "ONE", 1}});
    fillerByte[4] = 'x';
    struct Case {
        const char* what;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"line feeds in a name", withName("A\n\n\n"), "city record 2: byte 10 at place 3 of its name is no printable character"},
        {"NUL in a name", withName(std::string("A\0B", 3)), "city record 2: byte 0 at place 3 of its name"},
        {"escape in a name", withName("\033]2;X\007"), "city record 2: byte 27 at place 2 of its name"},
        {"NUL in a state", dataFileBytes({{1, 5, 1}}, {{std::string("A\0", 2), "ONE", 1}}),
         "city record 1: byte 0 at place 1 of its state"},
        {"small letters", dataFileBytes({{1, 5, 1}}, {{"AA", "one", 1}}),
         "city record 1: its name is not as build writes names"},
        {"a city no range names", dataFileBytes({{1, 5, 1}}, {{"AA", "ONE", 1}, {"BB", "TWO", 1}}),
         "city record 2: no zip range record names it"},
        {"zip index not the city's lowest ZIP", dataFileBytes({{1, 5, 1}, {7, 8, 1}}, {{"AA", "ONE", 2}}),
         "city record 1: zip index 2 is not its first zip range record, 1"},
        {"two neighbouring ranges of one city", dataFileBytes({{1, 5, 1}, {6, 9, 1}}, {{"AA", "ONE", 1}}),
         "zip range records 1 and 2 are one run of ZIP codes of city record 1"},
        {"filler beside a count", fillerByte, "byte 120 at offset 4 after the zip range count"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faults = faultsOf(c.bytes);
        ASSERT_FALSE(faults.empty()) << c.what;
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.what << ": " << faults[0];
        EXPECT_NE(rebuilt(c.bytes), c.bytes) << c.what << ": refused, yet it round-trips";
    }
}

TEST(RoundTrip, WhatBuildWritesStaysValid) {
    const std::string files[] = {
        withName("TWO"),
        withName("NNNNNNNNNNNNNNNNNN"),  // the whole name field, no space after it
        withName("\x80\x90 \xA5"),       // Ç É Ñ: capitals of code page 437
        // Ranges that are not neighbours may name one city; its zip index is
        // the range of its lowest ZIP code, wherever the city stands.
        dataFileBytes({{1, 5, 2}, {7, 8, 1}}, {{"AA", "ONE", 2}, {"BB", "TWO", 1}}),
    };
    for (const std::string& bytes : files) {
        EXPECT_EQ(faultsOf(bytes), std::vector<std::string>{});
        EXPECT_EQ(rebuilt(bytes), bytes);
    }
}

}  // namespace
}  // namespace keru
