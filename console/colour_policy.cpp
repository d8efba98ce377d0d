#include "console/colour_policy.h"

namespace havrel::console {
namespace {

// The PC's colour numbers are blue-green-red from bit 0; the terminal's run
// red-green-blue, so bits 0 and 2 trade places.
constexpr std::int16_t CgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// 16 foregrounds on 8 backgrounds, one pair each. Where the foreground is
// the background, nothing of the character may show, whatever the
// terminal's palette or its idea of bold: draw a blank.
CellLook sixteenColours(int fg, int bg) {
    CellLook look;
    look.pair = static_cast<std::int16_t>(1 + bg * 16 + fg);
    look.ink = static_cast<std::int16_t>(CgaToAnsi[fg & 7] + ((fg & 8) ? 8 : 0));
    look.paper = CgaToAnsi[bg];
    look.blank = fg == bg;
    return look;
}

// 8 colours: a bright foreground is the dark one in bold. There are 64 pairs
// with pair 0 fixed, so pair 1 + bg * 8 + fg leaves one combination out:
// bright white on light grey borrows black on light grey in bold.
CellLook eightColours(int fg, int bg, int pairs) {
    CellLook look;
    if (fg == bg) {  // nothing of the character shows; any ink will do
        look.blank = true;
        fg = bg ^ 7;
    }
    look.bold = (fg & 8) != 0;
    int ink = fg & 7;
    int pair = 1 + bg * 8 + ink;
    if (pair >= pairs) {
        ink = 0;
        pair = 1 + bg * 8;
    }
    look.pair = static_cast<std::int16_t>(pair);
    look.ink = CgaToAnsi[ink];
    look.paper = CgaToAnsi[bg];
    return look;
}

// No colour: buttons and other light backgrounds in reverse video, the
// fields underlined so that they still show as slots, bright in bold and
// dark grey dim.
CellLook monochrome(int fg, int bg) {
    CellLook look;
    look.blank = fg == bg;
    look.reverse = bg == 7;
    look.dim = fg == 8;
    look.bold = fg > 8;
    look.underline = bg == 0 && fg > 8;
    return look;
}

}  // namespace

bool colourWanted(const char* noColorValue) { return noColorValue == nullptr || noColorValue[0] == '\0'; }

Palette choosePalette(int colours, int pairs) {
    if (colours >= 16 && pairs > 128) return Palette::Sixteen;
    if (colours >= 8 && pairs >= 64) return Palette::Eight;
    return Palette::Monochrome;
}

CellLook cellLook(Palette palette, std::uint8_t attribute, int pairs) {
    int fg = attribute & 15;
    int bg = (attribute >> 4) & 7;
    switch (palette) {
        case Palette::Sixteen: return sixteenColours(fg, bg);
        case Palette::Eight: return eightColours(fg, bg, pairs);
        case Palette::Monochrome: break;
    }
    return monochrome(fg, bg);
}

}  // namespace havrel::console
