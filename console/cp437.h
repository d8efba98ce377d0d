// Code page 437, the character set of the screen's cells, as terminals take
// it: each byte as a Unicode character, or as plain ASCII for a terminal that
// cannot show Unicode. No cell byte reaches a terminal except through these
// tables, so a control byte from the data file is never sent as it is.
#pragma once

#include <cstdint>

namespace havrel::console {

// The Unicode character shown for a byte. 1 to 31 and 127 are the code page's
// pictures (smiley, card suits, arrows, house); 0 and 255 show blank.
char32_t cp437ToUnicode(std::uint8_t byte);

// How a terminal without Unicode shows a byte: a VT100 line-drawing letter
// (the index of curses' alternate character map, 0 for none) where the
// terminal has line drawing, else a printable ASCII character.
struct AsciiGlyph {
    char lineDrawing;
    char ascii;
};
AsciiGlyph cp437ToAscii(std::uint8_t byte);

// The byte a typed character stands for: ASCII as itself, other characters
// by the code page's upper half; -1 when the code page has no such character.
int unicodeToCp437(char32_t character);

}  // namespace havrel::console
