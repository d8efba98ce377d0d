// Code page 437 for terminals: no byte may reach a terminal as a control
// character, and typed characters must come back to their bytes.
#include <gtest/gtest.h>

#include <set>

#include "console/cp437.h"

namespace havrel::console {
namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

TEST(Cp437, EveryByteShowsAPrintableCharacter) {
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        char32_t shown = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        EXPECT_FALSE(isControl(shown)) << byte;
        if (byte != 0 && byte != 255) {
            EXPECT_TRUE(seen.insert(shown).second) << "byte " << byte << " shows a duplicate";
        }
        AsciiGlyph ascii = cp437ToAscii(static_cast<std::uint8_t>(byte));
        EXPECT_GE(ascii.ascii, 0x20) << byte;
        EXPECT_LT(ascii.ascii, 0x7F) << byte;
    }
}

TEST(Cp437, FormGlyphsAndBlanks) {
    struct Case {
        std::uint8_t byte;
        char32_t unicode;
        char lineDrawing, ascii;
    };
    const Case cases[] = {
        {0x00, U' ', 0, ' '},         {0xFF, U' ', 0, ' '},
        {0xB0, U'\u2591', 'a', '#'},  {0xC9, U'\u2554', 'l', '+'},  {0xBB, U'\u2557', 'k', '+'},
        {0xC8, U'\u255A', 'm', '+'},  {0xBC, U'\u255D', 'j', '+'},  {0xCD, U'\u2550', 'q', '-'},
        {0xBA, U'\u2551', 'x', '|'},  {0xC7, U'\u255F', 't', '+'},  {0xB6, U'\u2562', 'u', '+'},
        {0xC4, U'\u2500', 'q', '-'},  {0x01, U'\u263A', 0, 'o'},    {0x1B, U'\u2190', ',', '<'},
        {0x7F, U'\u2302', 0, '^'},    {0x82, U'\u00E9', 0, 'e'},    {'A', U'A', 0, 'A'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437ToUnicode(c.byte), c.unicode) << int{c.byte};
        AsciiGlyph g = cp437ToAscii(c.byte);
        EXPECT_EQ(g.lineDrawing, c.lineDrawing) << int{c.byte};
        EXPECT_EQ(g.ascii, c.ascii) << int{c.byte};
    }
}

TEST(Cp437, TypedCharactersMapBackToTheirBytes) {
    for (int byte = 128; byte < 255; ++byte) {
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte);
    }
    EXPECT_EQ(unicodeToCp437(U'7'), '7');
    EXPECT_EQ(unicodeToCp437(U'\u263A'), -1);  // a picture of the control range is no key
    EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);  // the euro sign is not in the code page
    EXPECT_EQ(unicodeToCp437(U'\u00A0'), -1);
}

}  // namespace
}  // namespace havrel::console
