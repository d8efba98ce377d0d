#include "console/cp437.h"

#include <array>

namespace havrel::console {
namespace {

// Bytes 0 to 31: the pictures the PC shows for the control range.
constexpr std::array<char16_t, 32> LowPictures = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Bytes 128 to 255: letters, box drawing, shades, Greek and mathematics.
constexpr std::array<char16_t, 128> HighHalf = {
    // 0x80
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    // 0x90
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    // 0xA0
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    // 0xB0
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    // 0xC0
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    // 0xD0
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    // 0xE0
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    // 0xF0; 255, a blank on the PC, is a space here rather than a no-break space.
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u' ',
};

constexpr char16_t House = u'\u2302';  // byte 127

// ASCII stand-ins, two characters per byte: the VT100 line-drawing letter
// (space for none), then the plain character. Double lines take the nearest
// single line; shades take the checker board or '#'; letters lose accents.
constexpr char LowAscii[] =
    "  "  " o"  " o"  " v"  "`*"  " *"  " *"  "~*"    // 0x00
    " #"  " o"  " #"  " m"  " f"  " d"  " d"  " *"    // 0x08
    " >"  " <"  " |"  " !"  " P"  " S"  " _"  " |"    // 0x10
    "-^"  ".v"  "+>"  ",<"  " L"  " -"  " ^"  " v";   // 0x18

constexpr char HighAscii[] =
    " C"  " u"  " e"  " a"  " a"  " a"  " a"  " c"    // 0x80
    " e"  " e"  " e"  " i"  " i"  " i"  " A"  " A"    // 0x88
    " E"  " a"  " A"  " o"  " o"  " o"  " u"  " u"    // 0x90
    " y"  " O"  " U"  " c"  " L"  " Y"  " P"  " f"    // 0x98
    " a"  " i"  " o"  " u"  " n"  " N"  " a"  " o"    // 0xA0
    " ?"  " -"  " -"  " ?"  " ?"  " !"  " <"  " >"    // 0xA8
    "a#"  "a#"  "a#"  "x|"  "u+"  "u+"  "u+"  "k+"    // 0xB0
    "k+"  "u+"  "x|"  "k+"  "j+"  "j+"  "j+"  "k+"    // 0xB8
    "m+"  "v+"  "w+"  "t+"  "q-"  "n+"  "t+"  "t+"    // 0xC0
    "m+"  "l+"  "v+"  "w+"  "t+"  "q-"  "n+"  "v+"    // 0xC8
    "v+"  "w+"  "w+"  "m+"  "m+"  "l+"  "l+"  "n+"    // 0xD0
    "n+"  "j+"  "l+"  "0#"  " #"  " #"  " #"  " #"    // 0xD8
    " a"  " B"  " G"  "{p"  " S"  " s"  " u"  " t"    // 0xE0
    " F"  " O"  " O"  " d"  " 8"  " f"  " e"  " n"    // 0xE8
    " ="  "g+"  "z>"  "y<"  " ("  " )"  " /"  " ~"    // 0xF0
    "fo"  " ."  " ."  " v"  " n"  " 2"  " #"  "  ";   // 0xF8

static_assert(sizeof LowAscii == 2 * LowPictures.size() + 1);
static_assert(sizeof HighAscii == 2 * HighHalf.size() + 1);

AsciiGlyph fromPair(const char* pair) { return {pair[0] == ' ' ? '\0' : pair[0], pair[1]}; }

}  // namespace

char32_t cp437ToUnicode(std::uint8_t byte) {
    if (byte < LowPictures.size()) return LowPictures[byte];
    if (byte == 127) return House;
    if (byte < 128) return byte;
    return HighHalf[byte - 128];
}

AsciiGlyph cp437ToAscii(std::uint8_t byte) {
    if (byte < 32) return fromPair(LowAscii + 2 * byte);
    if (byte == 127) return {'\0', '^'};
    if (byte < 128) return {'\0', static_cast<char>(byte)};
    return fromPair(HighAscii + 2 * (byte - 128));
}

int unicodeToCp437(char32_t character) {
    if (character < 128) return static_cast<int>(character);
    // 255 is left out: it stands for a blank, not for a character one types.
    for (std::size_t i = 0; i + 1 < HighHalf.size(); ++i) {
        if (HighHalf[i] == character) return static_cast<int>(128 + i);
    }
    return -1;
}

}  // namespace havrel::console
