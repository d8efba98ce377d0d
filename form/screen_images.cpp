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
constexpr std::uint8_t Shade = 0xB0;
constexpr std::uint8_t TopLeft = 0xC9, TopRight = 0xBB, BottomLeft = 0xC8, BottomRight = 0xBC;
constexpr std::uint8_t Horizontal = 0xCD, Vertical = 0xBA;
constexpr std::uint8_t DividerLeft = 0xC7, DividerRight = 0xB6, Divider = 0xC4;
}  // namespace glyph

struct Box {
    int top, bottom, left, right;
};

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
    for (int row = b.top + 1; row <= b.bottom + 1; ++row)
        for (int column = b.left + 2; column <= b.right + 2; ++column)
            image[cellOffset(column, row) + 1] = attr::Shadow;
}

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

constexpr void text(ScreenImage& image, int column, int row, std::string_view s, std::uint8_t a) {
    for (char ch : s) put(image, column++, row, static_cast<std::uint8_t>(ch), a);
}

constexpr void blanks(ScreenImage& image, int first, int last, int row, std::uint8_t a) {
    for (int column = first; column <= last; ++column) put(image, column, row, ' ', a);
}

// A run of blank cells with a label inside it.
constexpr void button(ScreenImage& image, int first, int last, int row, int labelColumn, std::string_view label,
                      std::uint8_t a, std::uint8_t labelAttribute) {
    blanks(image, first, last, row, a);
    text(image, labelColumn, row, label, labelAttribute);
}

constexpr Box TitleBox{3, 7, 25, 55};
constexpr Box FormBox{10, 20, 18, 62};
constexpr Box HelpBox{4, 22, 7, 73};

constexpr ScreenImage buildMain() {
    ScreenImage image{};
    fillBackground(image);
    shadow(image, TitleBox);
    doubleBox(image, TitleBox, attr::TitleBox);
    text(image, 33, 4, "Havrel for DOS", attr::TitleBox);
    text(image, 35, 5, "Version 1.0", attr::TitleBox);
    std::string_view notice = MakersNotice;
    int inner = TitleBox.right - TitleBox.left - 1;
    text(image, TitleBox.left + 1 + (inner - static_cast<int>(notice.size())) / 2, 6, notice, attr::TitleBox);

    shadow(image, FormBox);
    doubleBox(image, FormBox, attr::FormBox);
    text(image, 27, ZipRow, "Zip Code:", attr::FormBox);
    text(image, 31, CityRow, "City:", attr::FormBox);
    text(image, 30, StateRow, "State:", attr::FormBox);
    blanks(image, FieldColumn, FieldColumn + 5, ZipRow, attr::EmptyField);
    blanks(image, FieldColumn, FieldColumn + 18, CityRow, attr::EmptyField);
    blanks(image, FieldColumn, FieldColumn + 2, StateRow, attr::EmptyField);

    button(image, 21, 26, ButtonRow, 22, "Help", attr::Button, attr::Button);
    button(image, 29, 40, ButtonRow, PreviousLabelColumn, PreviousLabel, attr::Button, attr::ButtonDisabled);
    button(image, 43, 50, ButtonRow, NextLabelColumn, NextLabel, attr::Button, attr::ButtonDisabled);
    button(image, 53, 59, ButtonRow, 54, "Close", attr::Button, attr::Button);
    button(image, 22, 25, 19, 23, "F1", attr::KeyHint, attr::KeyHint);
    button(image, 32, 37, 19, 33, "PgUp", attr::KeyHint, attr::KeyHint);
    button(image, 44, 49, 19, 45, "PgDn", attr::KeyHint, attr::KeyHint);
    button(image, 54, 58, 19, 55, "ESC", attr::KeyHint, attr::KeyHint);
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
constexpr int HelpTextRow = 8;
constexpr int HelpTextColumn = 10;

constexpr ScreenImage buildHelp() {
    ScreenImage image{};
    fillBackground(image);
    // Only the title box's top edge shows above the help window.
    for (int column = TitleBox.left; column <= TitleBox.right; ++column) {
        std::uint8_t ch = column == TitleBox.left    ? glyph::TopLeft
                          : column == TitleBox.right ? glyph::TopRight
                                                     : glyph::Horizontal;
        put(image, column, TitleBox.top, ch, attr::TitleBox);
    }
    shadow(image, HelpBox);
    doubleBox(image, HelpBox, attr::HelpWindow);
    put(image, HelpBox.left, 6, glyph::DividerLeft, attr::HelpWindow);
    for (int column = HelpBox.left + 1; column < HelpBox.right; ++column) put(image, column, 6, glyph::Divider, attr::HelpWindow);
    put(image, HelpBox.right, 6, glyph::DividerRight, attr::HelpWindow);
    text(image, 35, 5, "Havrel Help", attr::HelpWindow);
    int row = HelpTextRow;
    for (std::string_view line : HelpText) text(image, HelpTextColumn, row++, line, attr::HelpWindow);
    button(image, OkFirstColumn, OkLastColumn, OkRow, OkCursorColumn, "OK", attr::Button, attr::Button);
    return image;
}

}  // namespace

constexpr ScreenImage MainImageData = buildMain();
constexpr ScreenImage HelpImageData = buildHelp();
const ScreenImage MainScreenImage = MainImageData;
const ScreenImage HelpScreenImage = HelpImageData;

}  // namespace havrel
