// keru check passes only files that keru dump then keru build give back
// byte for byte: each way a file can differ from what build writes is
// refused, naming the record.
#include <gtest/gtest.h>

#include <string>

#include "check.h"
#include "support/fixture.h"

namespace keru {
namespace {

using havrel::fixture::City;
using havrel::fixture::dataFileBytes;
using havrel::fixture::ZipRange;

std::string withName(const std::string& name) {
    return dataFileBytes({{1, 5, 1}, {10, 10, 2}}, {{"AA", "ONE", 1}, {"BB", name, 2}});
}

TEST(RoundTrip, CheckRefusesWhatBuildWouldNotWrite) {
    std::string fillerByte = dataFileBytes({{1, 5, 1}}, {{"AA", "ONE", 1}});
    fillerByte[4] = 'x';
    struct Case {
        const char* what;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"line feeds in a name", withName("A\n\n\n"), "ZIP code 00010: its city record holds what build never writes"},
        {"NUL in a name", withName(std::string("A\0B", 3)), "ZIP code 00010: its city record holds"},
        {"escape in a name", withName("\033]2;X\007"), "ZIP code 00010: its city record holds"},
        {"NUL in a state", dataFileBytes({{1, 5, 1}}, {{std::string("A\0", 2), "ONE", 1}}),
         "ZIP code 00001: its city record holds"},
        {"small letters", dataFileBytes({{1, 5, 1}}, {{"AA", "one", 1}}), "city record 1 (byte 43) is not what build makes of the file's own ZIP list"},
        {"a city no range names", dataFileBytes({{1, 5, 1}}, {{"AA", "ONE", 1}, {"BB", "TWO", 1}}),
         "the city count slot (byte 20)"},
        {"zip index not the city's lowest ZIP", dataFileBytes({{1, 5, 1}, {7, 8, 1}}, {{"AA", "ONE", 2}}),
         "city record 1 (byte 72)"},
        {"two neighbouring ranges of one city", dataFileBytes({{1, 5, 1}, {6, 9, 1}}, {{"AA", "ONE", 1}}),
         "the zip range count slot (byte 2)"},
        {"filler beside a count", fillerByte, "the zip range count slot (byte 4)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faults = checkDataFile(c.bytes);
        ASSERT_EQ(faults.size(), 1u) << c.what;
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.what << ": " << faults[0];
    }
}

TEST(RoundTrip, WhatBuildWritesStaysValid) {
    EXPECT_TRUE(checkDataFile(withName("TWO")).empty());
    EXPECT_TRUE(checkDataFile(withName("NNNNNNNNNNNNNNNNNN")).empty());
    EXPECT_TRUE(checkDataFile(withName("\x80\x90 \xA5")).empty());  // Ç É Ñ: capitals of code page 437
    // Ranges that are not neighbours may name one city; its zip index is the
    // range of its lowest ZIP code, wherever the city stands.
    EXPECT_TRUE(checkDataFile(dataFileBytes({{1, 5, 2}, {7, 8, 1}}, {{"AA", "ONE", 2}, {"BB", "TWO", 1}})).empty());
}

}  // namespace
}  // namespace keru
