// One UTF-8 decoder for keru's two kinds of repeated input: queries echoed
// into rows on standard output (output.h) and text repeated in messages on
// standard error (echo.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace keru {

// The length (1 to 4) of the well-formed UTF-8 sequence at text[at], its
// code point in cp; 0 when the byte there starts none: an overlong form, a
// surrogate, anything above U+10FFFF, a stray continuation byte or a
// sequence cut short by the end of text.
inline std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& cp) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t extra = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                        : lead >= 0xF0 && lead <= 0xF4                 ? 3
                                                                       : 0;
    if (extra == 0 || at + extra >= text.size()) return 0;
    char32_t value = lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(k) & 0x3F);
    }
    constexpr char32_t Lowest[] = {0, 0x80, 0x800, 0x10000};
    if (value < Lowest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    cp = value;
    return extra + 1;
}

// C0, DEL and the C1 codes, which terminals also obey (CSI is U+009B).
inline bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace keru
