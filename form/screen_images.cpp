// Both images are built at compile time from layers, each overwriting the
// cells of the ones before: background, shadows, boxes, texts.
#include "form/screen_images.h"

#include <cstdint>
#include <string_view>

#include "form/geometry.h"

namespace havrel {
namespace {

using console::cellOffset;
using console::ScreenImage;

namespace glyph {
// Characters of code page 437. The two side dividers are double uprights with a single arm, so the
// single divider line meets the double frame.
constexpr std::uint8_t Shade = 0xB0;
constexpr std::uint8_t TopLeft = 0xC9, TopRight = 0xBB, BottomLeft = 0xC8, BottomRight = 0xBC;
constexpr std::uint8_t Horizontal = 0xCD, Vertical = 0xBA;
constexpr std::uint8_t DividerLeft = 0xC7, DividerRight = 0xB6, Divider = 0xC4;
}  // namespace glyph

// Edges are 1-based and inclusive: 3, 7, 25, 55 is five rows by 31 columns.
struct Box {
    int top, bottom, left, right;
};

// A cell is two bytes, character then attribute. The images are built in constant evaluation, so
// an offset past the image's end stops the build.
constexpr void put(ScreenImage& image, int column, int row, std::uint8_t ch, std::uint8_t a) {
    image[cellOffset(column, row)] = ch;
    image[cellOffset(column, row) + 1] = a;
}

constexpr void fillBackground(ScreenImage& image) {
    for (int row = 1; row <= console::ScreenRows; ++row)
        for (int column = 1; column <= console::ScreenColumns; ++column) put(image, column, row, glyph::Shade, attr::Shade);
}

// Darkens the cells one row down and two columns right of the box; the box,
// laid afterwards, leaves a strip on the right and one below.
constexpr void shadow(ScreenImage& image, Box b) {
    // Changes the attribute alone, so the shade character laid by fillBackground stays visible in
    // the dark strip. For TitleBox this covers rows 4 to 8 and columns 27 to 57; a box therefore
    // needs one free row below it and two free columns at its right.
    for (int row = b.top + 1; row <= b.bottom + 1; ++row)
        for (int column = b.left + 2; column <= b.right + 2; ++column)
            image[cellOffset(column, row) + 1] = attr::Shadow;
}

// Writes the inside as spaces too, which wipes the background and the part of the shadow under the
// box. Corners are tested before edges because a corner cell satisfies both an edge row and an
// edge column.
constexpr void doubleBox(ScreenImage& image, Box b, std::uint8_t a) {
    for (int row = b.top; row <= b.bottom; ++row) {
        for (int column = b.left; column <= b.right; ++column) {
            bool top = row == b.top, bottom = row == b.bottom;
            bool left = column == b.left, right = column == b.right;
            std::uint8_t ch = ' ';
            if (top && left) ch = glyph::TopLeft;
            else if (top && right) ch = glyph::TopRight;
            else if (bottom && left) ch = glyph::BottomLeft;
            else if (bottom && right) ch = glyph::BottomRight;
            else if (top || bottom) ch = glyph::Horizontal;
            else if (left || right) ch = glyph::Vertical;
            put(image, column, row, ch, a);
        }
    }
}

// Neither clips nor wraps: the caller must see that the string fits.
constexpr void text(ScreenImage& image, int column, int row, std::string_view s, std::uint8_t a) {
    for (char ch : s) put(image, column++, row, static_cast<std::uint8_t>(ch), a);
}

constexpr void blanks(ScreenImage& image, int first, int last, int row, std::uint8_t a) {
    for (int column = first; column <= last; ++column) put(image, column, row, ' ', a);
}

// A run of blank cells with a text centred in it.
constexpr void centred(ScreenImage& image, int first, int last, int row, std::string_view s, std::uint8_t a,
                       std::uint8_t textAttribute) {
    blanks(image, first, last, row, a);
    // The same sum as labelColumn in geometry.h, which drawNavButtons uses to redraw. The two must
    // agree, or a redrawn label would land beside the old one. "Next >" in columns 43 to 50 starts
    // at 43 + (8 - 6) / 2 = 44.
    text(image, first + (last - first + 1 - static_cast<int>(s.size())) / 2, row, s, textAttribute);
}

// A disabled button keeps its normal face; only the label's cells take labelAttribute.
constexpr void button(ScreenImage& image, const ButtonGeometry& b, std::uint8_t labelAttribute) {
    centred(image, b.firstColumn, b.lastColumn, b.row, b.label, attr::Button, labelAttribute);
}

constexpr Box TitleBox{3, 7, 25, 55};
constexpr Box FormBox{10, 20, 18, 62};
constexpr Box HelpBox{4, 22, 7, 73};

// A line of a box centred between its frame's sides.
constexpr void centredInBox(ScreenImage& image, Box b, int row, std::string_view s, std::uint8_t a) {
    // TitleBox has 29 columns inside its frame. "Havrel for DOS", 14 long, starts at 26 + 15 / 2 =
    // 33, the odd spare cell falling on the right.
    text(image, b.left + 1 + (b.right - b.left - 1 - static_cast<int>(s.size())) / 2, row, s, a);
}

// The key that does what the button above does.
struct KeyHint {
    int firstColumn, lastColumn;
    std::string_view key;
};
// Row 19, the last one inside FormBox, whose bottom edge is row 20.
constexpr int KeyHintRow = ButtonRow + 1;
constexpr KeyHint KeyHints[] = {
    {22, 25, "F1"},
    {32, 37, "PgUp"},
    {44, 49, "PgDn"},
    {54, 58, "ESC"},
};

constexpr ScreenImage buildMain() {
    ScreenImage image{};
    fillBackground(image);
    shadow(image, TitleBox);
    doubleBox(image, TitleBox, attr::TitleBox);
    centredInBox(image, TitleBox, TitleBox.top + 1, "Havrel for DOS", attr::TitleBox);
    centredInBox(image, TitleBox, TitleBox.top + 2, "Version 1.0", attr::TitleBox);
    centredInBox(image, TitleBox, TitleBox.top + 3, MakersNotice, attr::TitleBox);

    shadow(image, FormBox);
    doubleBox(image, FormBox, attr::FormBox);
    for (const FieldGeometry& f : Fields) {
        // "City:" starts at 37 - 1 - 5 = 31 and ends at 35, leaving column 36 blank.
        text(image, f.firstColumn - 1 - static_cast<int>(f.label.size()), f.row, f.label, attr::FormBox);
        blanks(image, f.firstColumn, lastColumn(f), f.row, attr::EmptyField);
    }
    // Nothing can be browsed before the first lookup.
    for (const ButtonGeometry& b : Buttons) {
        // Gives the same look as drawNavButtons(NavNone).
        bool browses = b.action == ButtonAction::Previous || b.action == ButtonAction::Next;
        button(image, b, browses ? attr::ButtonDisabled : attr::Button);
    }
    for (const KeyHint& hint : KeyHints)
        centred(image, hint.firstColumn, hint.lastColumn, KeyHintRow, hint.key, attr::KeyHint, attr::KeyHint);
    return image;
}

constexpr std::string_view HelpText[] = {
    "To find the City and State for a given Zip Code, type the Zip",
    "Code in the provided text box.  When five digits have been",
    "entered, the program searches automatically.  To find the",
    "first Zip Code for a given City and State, TAB to the State",
    "field and specify the two-letter State abbreviation.  Then",
    "provide as many starting characters of the City name as",
    "needed to narrow the search.  After pressing ENTER, the",
    "closest match will be displayed.",
    "",
    "Click 'Previous' Or 'Next' to display Zip Codes for other",
    "alphabetically listed Cities.",
};
// Below the divider after one blank row, two cells in from the frame.
constexpr int HelpTitleRow = HelpBox.top + 1;
constexpr int HelpDividerRow = HelpBox.top + 2;
// Row 8, so the eleven lines of HelpText end on row 18, clear of the OK button on row 20. From
// column 10 a line can hold 63 characters before it runs into the frame.
constexpr int HelpTextRow = HelpBox.top + 4;
constexpr int HelpTextColumn = HelpBox.left + 3;

constexpr ScreenImage buildHelp() {
    ScreenImage image{};
    fillBackground(image);
    // Only the title box's top edge shows above the help window.
    for (int column = TitleBox.left; column <= TitleBox.right; ++column) {
        // The sides, text and shadow of the title box can be left out, as HelpBox covers rows 4 to
        // 22 and columns 7 to 73.
        std::uint8_t ch = column == TitleBox.left    ? glyph::TopLeft
                          : column == TitleBox.right ? glyph::TopRight
                                                     : glyph::Horizontal;
        put(image, column, TitleBox.top, ch, attr::TitleBox);
    }
    shadow(image, HelpBox);
    doubleBox(image, HelpBox, attr::HelpWindow);
    // Has to follow doubleBox, since the divider's ends replace two of the frame's side
    // characters.
    put(image, HelpBox.left, HelpDividerRow, glyph::DividerLeft, attr::HelpWindow);
    for (int column = HelpBox.left + 1; column < HelpBox.right; ++column)
        put(image, column, HelpDividerRow, glyph::Divider, attr::HelpWindow);
    put(image, HelpBox.right, HelpDividerRow, glyph::DividerRight, attr::HelpWindow);
    centredInBox(image, HelpBox, HelpTitleRow, "Havrel Help", attr::HelpWindow);
    int row = HelpTextRow;
    for (std::string_view line : HelpText) text(image, HelpTextColumn, row++, line, attr::HelpWindow);
    button(image, OkButton, attr::Button);
    return image;
}

}  // namespace

// Being constexpr, these force both builders to run in the compiler. The exported objects below
// are copies, given external linkage by their extern declarations in the header.
constexpr ScreenImage MainImageData = buildMain();
constexpr ScreenImage HelpImageData = buildHelp();
const ScreenImage MainScreenImage = MainImageData;
const ScreenImage HelpScreenImage = HelpImageData;

}  // namespace havrel
