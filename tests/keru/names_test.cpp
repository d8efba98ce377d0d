// Names as the data file stores them, and the code page 437 conversions.
#include <gtest/gtest.h>

#include "cp437.h"
#include "names.h"

namespace keru {
namespace {

TEST(ShortenName, AbbreviatesFromTheLastWordUntilItFitsThenCuts) {
    struct Case {
        const char* name;
        const char* stored;
    } cases[] = {
        {"EXACTLY EIGHTEEN C", "EXACTLY EIGHTEEN C"},           // exactly 18: kept whole
        {"NORTH SAINT MOUNT", "NORTH SAINT MOUNT"},             // fits: table words stay whole
        {"WHITE RIVER JUNCTION", "WHITE RIVER JCT"},            // the last word goes first, then it fits
        {"EAST SAINT JOHNSBURY", "EAST ST JOHNSBURY"},          // stops before reaching EAST
        {"SOUTH INTERNATIONAL FALLS", "SOUTH INTL FLS"},        // two words needed
        {"FAIRCHILD AIR FORCE BASE", "FAIRCHILD AFB"},          // a phrase of three words
        {"YELLOWSTONE NATIONAL PARK", "YELLOWSTONE NATL P"},    // abbreviated, still too long: cut
        {"KING AND QUEEN COURT HOUSE", "KING AND QUEEN CT"},    // the cut ends on a space, which goes
        {"NORTHAMPTON SPRINGFIELDS", "NORTHAMPTON SPRING"},     // only whole words are abbreviated
        {"SAINT SAINT SAINT SAINT", "SAINT SAINT ST ST"},       // only as many words as it takes
    };
    for (const Case& c : cases) EXPECT_EQ(shortenName(c.name), c.stored) << c.name;
}

TEST(NormaliseName, TrimsCollapsesSpacesAndRaisesLetters) {
    EXPECT_EQ(normaliseName("  new   york  "), "NEW YORK");
    EXPECT_EQ(normaliseName("o'fallon-x 2"), "O'FALLON-X 2");
    // é (130) has its capital É (144) in the code page; â (131) has none and stays.
    EXPECT_EQ(normaliseName("\x82t\x83"), "\x90T\x83");
    EXPECT_EQ(normaliseName("   "), "");
}

TEST(Cp437, ConvertsPrintableCharactersAndRefusesTheRest) {
    struct Case {
        const char* utf8;
        const char* cp437;  // null: refused
        const char* problem;
    } cases[] = {
        {"Ca\xC3\xB1on", "Ca\xA4on", ""},                 // ñ
        {"\xE2\x96\x88", "\xDB", ""},                     // full block
        {"A\xC2\xA0" "B", nullptr, "U+00A0"},           // no-break space: byte 255 shows as a blank
        {"a\xE2\x86\x92" "b", nullptr, "U+2192"},         // the arrow that would be byte 26
        {"\xE2\x99\xAA", nullptr, "U+266A"},              // the note that would be byte 13
        {"a\rb", nullptr, "U+000D"},
        {"\t", nullptr, "U+0009"},
        {"\xE2\x82\xAC", nullptr, "U+20AC"},              // euro sign: not in the code page
        {"\xC3", nullptr, "not valid UTF-8"},             // cut short
        {"\xC0\xAF", nullptr, "not valid UTF-8"},         // overlong
        {"\xED\xA0\x80", nullptr, "not valid UTF-8"},     // a surrogate
        {"\xBF", nullptr, "not valid UTF-8"},             // a continuation byte alone
    };
    for (const Case& c : cases) {
        std::string problem;
        std::optional<std::string> bytes = toCp437(c.utf8, problem);
        if (c.cp437) {
            EXPECT_EQ(bytes, std::optional<std::string>(c.cp437)) << c.utf8;
        } else {
            EXPECT_FALSE(bytes) << c.utf8;
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

TEST(Cp437, EveryPrintableByteSurvivesTheRoundTrip) {
    for (int byte = 32; byte < 256; ++byte) {
        if (byte == 127 || byte == 255) continue;  // a picture of a control code, and a blank
        std::string one(1, static_cast<char>(byte));
        std::string problem;
        EXPECT_EQ(toCp437(toUtf8(one), problem), std::optional<std::string>(one)) << byte;
    }
}

}  // namespace
}  // namespace keru
