// How the form's colour attributes are shown on a terminal: exactly where it
// has 16 colours, bright as bold where it has 8, and in reverse video,
// underline and bold where it has none or the user asked for none. Free of
// any terminal library; colours are the terminal's numbers (ANSI order:
// black, red, green, yellow, blue, magenta, cyan, white, then bright).
#pragma once

#include <cstdint>

namespace havrel::console {

enum class Palette : std::uint8_t { Sixteen, Eight, Monochrome };

// NO_COLOR set to anything but the empty string asks for no colour.
bool colourWanted(const char* noColorValue);

// The palette for a terminal with these many colours and colour pairs.
Palette choosePalette(int colours, int pairs);

struct CellLook {
    std::int16_t pair = 0;  // colour pair number, 0 for the terminal's default
    std::int16_t ink = 0;   // the pair's foreground colour
    std::int16_t paper = 0; // the pair's background colour
    bool bold = false;
    bool dim = false;
    bool underline = false;
    bool reverse = false;
    bool blank = false;     // the character must not show: draw a space
};

// How one attribute byte looks; pairs is what the terminal has. Bit 7,
// blink, is never set by the form and is ignored.
CellLook cellLook(Palette palette, std::uint8_t attribute, int pairs);

}  // namespace havrel::console
