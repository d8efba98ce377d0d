// The two images at the cells that matter: frames, shadows, labels, colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "form/screen_images.h"

namespace havrel {
namespace {

using console::cellOffset;
using console::ScreenImage;

// A run of cells on one row: their characters and one attribute for all.
struct Run {
    int row;
    // One-based, as is the row: a full line is columns 1 to 80, and the rows run from 1 to 25.
    int column;
    std::string chars;
    // A text-mode colour byte, background in the high half and foreground in the low: 0x4F is
    // white on red, 0x08 dark grey on black.
    std::uint8_t attribute;
};

// Looks only at the cells listed, so a gap between two runs goes unchecked. A mismatch doesn't
// stop the loop; each wrong cell is reported with its column and row.
void expectRuns(const ScreenImage& image, std::initializer_list<Run> runs) {
    for (const Run& run : runs) {
        for (std::size_t i = 0; i < run.chars.size(); ++i) {
            int column = run.column + static_cast<int>(i);
            std::size_t at = cellOffset(column, run.row);
            // The cast matters for the box and shade characters: where char is signed, '\xC9' is
            // -55 and would never equal the stored 201.
            EXPECT_EQ(image[at], static_cast<std::uint8_t>(run.chars[i])) << "char at " << column << "," << run.row;
            EXPECT_EQ(image[at + 1], run.attribute) << "attribute at " << column << "," << run.row;
        }
    }
}

// Returns a std::string so that literals can be joined to it with +; a count of 0 gives an empty
// run, which checks nothing.
std::string repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

const std::string Shade = "\xB0";

void expectBackgroundRows(const ScreenImage& image, std::initializer_list<int> rows) {
    for (int row : rows) expectRuns(image, {{row, 1, repeat('\xB0', 80), 0x07}});
}

// The box covers columns 25 to 55 of rows 3 to 7. Its shadow falls two columns right and one row
// down: columns 56 and 57 from row 4, then columns 27 to 57 of row 8. A shadow cell keeps the
// shade character and only darkens from 0x07 to 0x08.
TEST(MainScreenImage, TitleBoxWithItsShadow) {
    expectRuns(MainScreenImage, {
        {3, 24, Shade, 0x07},
        {3, 25, "\xC9" + repeat('\xCD', 29) + "\xBB", 0x4F},
        {3, 56, Shade, 0x07},  // no shadow on the box's own first row
        {4, 25, "\xBA       Havrel for DOS        \xBA", 0x4F},
        {4, 56, Shade + Shade, 0x08},
        {4, 58, Shade, 0x07},
        {5, 34, " Version 1.0 ", 0x4F},
        {7, 25, "\xC8" + repeat('\xCD', 29) + "\xBC", 0x4F},
        {7, 56, Shade + Shade, 0x08},
        {8, 26, Shade, 0x07},
        {8, 27, repeat('\xB0', 31), 0x08},
        {8, 58, Shade, 0x07},
    });
}

TEST(MainScreenImage, MakersNoticeIsCentredInTheTitleBox) {
    std::size_t length = std::strlen(MakersNotice);
    // Must come before the subtraction below, which is unsigned and would wrap for a notice wider
    // than the 29 cells inside the frame.
    ASSERT_LE(length, 29u);
    // An odd cell left over goes to the right: 20 characters leave 9, so the text starts at column
    // 30 with 4 blanks before it and 5 after.
    int first = 26 + static_cast<int>(29 - length) / 2;
    expectRuns(MainScreenImage, {
        {6, 26, repeat(' ', first - 26), 0x4F},
        {6, first, MakersNotice, 0x4F},
        {6, first + static_cast<int>(length), repeat(' ', 55 - first - static_cast<int>(length)), 0x4F},
    });
}

// Each entry field is black and one cell wider than its longest text: 6 cells for five digits, 19
// for a city of 18, 3 for a state of two letters.
TEST(MainScreenImage, FormBoxLabelsAndFields) {
    expectRuns(MainScreenImage, {
        {10, 18, "\xC9" + repeat('\xCD', 43) + "\xBB", 0x1F},
        {10, 63, Shade, 0x07},
        {11, 18, "\xBA" + repeat(' ', 43) + "\xBA", 0x1F},
        {11, 63, Shade + Shade, 0x08},
        {12, 19, "        Zip Code: ", 0x1F},
        {12, 37, "      ", 0x0F},
        {12, 43, repeat(' ', 19) + "\xBA", 0x1F},
        {14, 19, "            City: ", 0x1F},
        {14, 37, repeat(' ', 19), 0x0F},
        {14, 56, "      \xBA", 0x1F},
        {16, 30, "State: ", 0x1F},
        {16, 37, "   ", 0x0F},
        {16, 40, " ", 0x1F},
        {20, 18, "\xC8" + repeat('\xCD', 43) + "\xBC", 0x1F},
        {20, 63, Shade + Shade, 0x08},
        {21, 19, Shade, 0x07},
        {21, 20, repeat('\xB0', 45), 0x08},
        {21, 65, Shade, 0x07},
    });
}

// A disabled button differs only in its caption, dark grey (0x78) instead of black (0x70); its end
// cells stay 0x70, hence three runs for each.
TEST(MainScreenImage, ButtonsShowPreviousAndNextDisabled) {
    expectRuns(MainScreenImage, {
        {18, 19, "  ", 0x1F},
        {18, 21, " Help ", 0x70},
        {18, 27, "  ", 0x1F},
        {18, 29, " ", 0x70},
        {18, 30, "< Previous", 0x78},
        {18, 40, " ", 0x70},
        {18, 41, "  ", 0x1F},
        {18, 43, " ", 0x70},
        {18, 44, "Next >", 0x78},
        {18, 50, " ", 0x70},
        {18, 53, " Close ", 0x70},
        {18, 60, "  ", 0x1F},
        {19, 21, " ", 0x1F},
        {19, 22, " F1 ", 0x19},
        {19, 32, " PgUp ", 0x19},
        {19, 44, " PgDn ", 0x19},
        {19, 54, " ESC ", 0x19},
        {19, 59, " ", 0x1F},
    });
}

// Row 9 is the gap between the title box's shadow on row 8 and the form box; row 22 follows the
// form's shadow on row 21.
TEST(MainScreenImage, RowsOutsideTheBoxesAreBackground) { expectBackgroundRows(MainScreenImage, {1, 2, 9, 22, 23, 24, 25}); }

// The help window starts on row 4, so the title box's top edge still shows above it on row 3.
TEST(HelpScreenImage, WindowFrameDividerAndTitleBoxEdge) {
    expectRuns(HelpScreenImage, {
        {3, 24, Shade, 0x07},
        {3, 25, "\xC9" + repeat('\xCD', 29) + "\xBB", 0x4F},
        {3, 56, Shade, 0x07},
        {4, 7, "\xC9" + repeat('\xCD', 65) + "\xBB", 0x5F},
        {5, 7, "\xBA" + repeat(' ', 27) + "Havrel Help" + repeat(' ', 27) + "\xBA", 0x5F},
        {5, 74, Shade + Shade, 0x08},
        {6, 7, "\xC7" + repeat('\xC4', 65) + "\xB6", 0x5F},
        {7, 7, "\xBA" + repeat(' ', 65) + "\xBA", 0x5F},
        {22, 7, "\xC8" + repeat('\xCD', 65) + "\xBC", 0x5F},
        {22, 74, Shade + Shade, 0x08},
        {23, 8, Shade, 0x07},
        {23, 9, repeat('\xB0', 67), 0x08},
        {23, 76, Shade, 0x07},
    });
    expectBackgroundRows(HelpScreenImage, {1, 2, 24, 25});
}

// On row 20 the button and the blanks beside it fill the window's inside exactly: 13 + 14 + 38 =
// 65 cells.
TEST(HelpScreenImage, TextAndTheOneButton) {
    expectRuns(HelpScreenImage, {
        {8, 8, "  To find the City and State for a given Zip Code, type the Zip  ", 0x5F},
        {9, 10, "Code in the provided text box.  When five digits have been", 0x5F},
        {15, 10, "closest match will be displayed.", 0x5F},
        {16, 8, repeat(' ', 65), 0x5F},
        {17, 10, "Click 'Previous' Or 'Next' to display Zip Codes for other", 0x5F},
        {18, 10, "alphabetically listed Cities.", 0x5F},
        {19, 8, repeat(' ', 65), 0x5F},
        {20, 8, repeat(' ', 13), 0x5F},
        {20, 21, "      OK      ", 0x70},
        {20, 35, repeat(' ', 38), 0x5F},
        {21, 8, repeat(' ', 65), 0x5F},
    });
}

}  // namespace
}  // namespace havrel
