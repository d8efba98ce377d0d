// How attribute bytes look on terminals of each colour depth.
#include <gtest/gtest.h>

#include <array>

#include "console/colour_policy.h"

namespace havrel::console {
namespace {

// A null pointer and an empty string both leave colour on. The value is not read as a switch, so
// "0" turns colour off just as "1" does.
TEST(ColourPolicy, NoColorAsksForNoneUnlessEmpty) {
    EXPECT_TRUE(colourWanted(nullptr));
    EXPECT_TRUE(colourWanted(""));
    EXPECT_FALSE(colourWanted("1"));
    EXPECT_FALSE(colourWanted("0"));  // any value at all
}

// Both numbers must suffice: 16 colours with 64 pairs fall back to Eight, and 8 colours with 63
// pairs to Monochrome.
TEST(ColourPolicy, PaletteByColoursAndPairs) {
    EXPECT_EQ(choosePalette(256, 65536), Palette::Sixteen);
    EXPECT_EQ(choosePalette(16, 256), Palette::Sixteen);
    EXPECT_EQ(choosePalette(16, 64), Palette::Eight);
    EXPECT_EQ(choosePalette(8, 64), Palette::Eight);
    EXPECT_EQ(choosePalette(8, 63), Palette::Monochrome);
    EXPECT_EQ(choosePalette(0, 0), Palette::Monochrome);
}

TEST(ColourPolicy, SixteenColoursAreExact) {
    CellLook yellowOnBlack = cellLook(Palette::Sixteen, 0x0E, 65536);
    // Ink 14 is the bright bit plus red and green, bits 2 and 1 on the PC. The terminal has red in
    // bit 0 and green in bit 1, so they give 3, and brightness adds 8.
    EXPECT_EQ(yellowOnBlack.ink, 3 + 8);  // bright yellow
    EXPECT_EQ(yellowOnBlack.paper, 0);
    EXPECT_FALSE(yellowOnBlack.bold);
    CellLook whiteOnBlue = cellLook(Palette::Sixteen, 0x1F, 65536);
    EXPECT_EQ(whiteOnBlue.ink, 15);
    EXPECT_EQ(whiteOnBlue.paper, 4);  // the PC's blue is bit 0, the terminal's bit 2
    EXPECT_NE(whiteOnBlue.pair, yellowOnBlack.pair);
    // Ink and paper are both blue, so the character cannot be seen.
    EXPECT_TRUE(cellLook(Palette::Sixteen, 0x11, 65536).blank);
    // Blink is ignored.
    EXPECT_EQ(cellLook(Palette::Sixteen, 0x9F, 65536).pair, whiteOnBlue.pair);
}

TEST(ColourPolicy, EightColoursBrightenByBoldWithinTheirPairs) {
    // Stops at 127 because bit 7 is blink.
    for (int attribute = 0; attribute < 128; ++attribute) {
        CellLook look = cellLook(Palette::Eight, static_cast<std::uint8_t>(attribute), 64);
        EXPECT_GT(look.pair, 0) << attribute;
        EXPECT_LT(look.pair, 64) << attribute;
        EXPECT_EQ(look.bold, (attribute & 8) != 0 && (attribute & 15) != (attribute >> 4)) << attribute;
    }
    // Eight inks on eight papers make 64 combinations, but pair 0 is not used, so 64 pairs leave
    // one without its own. A 65th pair gives grey on grey its real ink.
    CellLook brightWhiteOnGrey = cellLook(Palette::Eight, 0x7F, 64);
    EXPECT_EQ(brightWhiteOnGrey.ink, 0);  // borrows black on grey, in bold
    EXPECT_TRUE(brightWhiteOnGrey.bold);
    EXPECT_EQ(cellLook(Palette::Eight, 0x7F, 65).ink, 7);
}

TEST(ColourPolicy, MonochromeMarksButtonsFieldsAndBrightText) {
    struct Case {
        std::uint8_t attribute;
        bool reverse, bold, underline, dim;
    };
    const Case cases[] = {
        {0x07, false, false, false, false}, {0x1F, false, true, false, false}, {0x0F, false, true, true, false},
        {0x70, true, false, false, false},  {0x78, true, false, false, true},  {0x4F, false, true, false, false},
    };
    for (const Case& c : cases) {
        CellLook look = cellLook(Palette::Monochrome, c.attribute, 0);
        EXPECT_EQ(look.pair, 0);
        // The extra parentheses keep the macro from splitting the braced lists at their commas.
        EXPECT_EQ((std::array{look.reverse, look.bold, look.underline, look.dim}),
                  (std::array{c.reverse, c.bold, c.underline, c.dim}))
            << int{c.attribute};
    }
}

}  // namespace
}  // namespace havrel::console
