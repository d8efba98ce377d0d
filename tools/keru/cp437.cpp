#include "cp437.h"

#include <array>
#include <cstdio>

namespace keru {
namespace {

// Unicode code points of bytes 128..255.
constexpr std::array<char32_t, 128> UpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::optional<unsigned char> byteOf(char32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E) return static_cast<unsigned char>(cp);
    for (std::size_t i = 0; i < UpperHalf.size(); ++i)
        if (UpperHalf[i] == cp) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// Decodes one UTF-8 sequence at text[at], advancing at; nothing if malformed
// (a bad lead or continuation byte, an overlong form, a surrogate).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
    auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0 || lead > 0xF4) return std::nullopt;
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (at >= text.size()) return std::nullopt;
        auto next = static_cast<unsigned char>(text[at]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (next & 0x3F);
        ++at;
    }
    constexpr char32_t Lowest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < Lowest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::optional<std::string> toCp437(std::string_view utf8, std::string& problem) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        std::optional<char32_t> cp = nextCodePoint(utf8, at);
        if (!cp) {
            problem = "text is not valid UTF-8";
            return std::nullopt;
        }
        std::optional<unsigned char> byte = byteOf(*cp);
        if (!byte) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(*cp));
            problem = std::string("character ") + hex + " is not a printable code page 437 character";
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

std::string toUtf8(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80)
            appendUtf8(out, UpperHalf[byte - 0x80]);
        else if (byte >= 0x20 && byte < 0x7F)
            out += ch;
        else
            appendUtf8(out, 0xFFFD);
    }
    return out;
}

std::string toCapitals(std::string_view cp437) {
    std::string out(cp437);
    for (char& ch : out) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte >= 'a' && byte <= 'z') {
            ch = static_cast<char>(byte - ('a' - 'A'));
        } else if (byte >= 0x80) {
            // Latin-1 small letters sit 0x20 above their capitals.
            char32_t cp = UpperHalf[byte - 0x80];
            if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
                if (std::optional<unsigned char> capital = byteOf(cp - 0x20)) ch = static_cast<char>(*capital);
        }
    }
    return out;
}

}  // namespace keru
