#include "echo.h"

namespace keru {
namespace {

// Length of the valid UTF-8 sequence of a printable character at text[at],
// or 0.
std::size_t printableSequence(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    unsigned char lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    std::size_t extra = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
    if (extra == 0) return 0;
    char32_t cp = lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        if (at + k >= text.size() || (byte(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    constexpr char32_t Lowest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < Lowest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp >= 0x80 && cp <= 0x9F) return 0;  // C1 controls: CSI is U+009B
    return extra + 1;
}

}  // namespace

std::string echoed(std::string_view text) {
    constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    std::size_t at = 0;
    while (at < text.size() && at < MaxEchoed) {
        std::size_t length = printableSequence(text, at);
        if (length > 0 && at + length > MaxEchoed) break;
        if (length == 1 && text[at] == '\\') {
            out += "\\\\";
        } else if (length > 0) {
            out.append(text.substr(at, length));
        } else {
            auto byte = static_cast<unsigned char>(text[at]);
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
            length = 1;
        }
        at += length;
    }
    if (at < text.size()) out += "...";
    return out;
}

}  // namespace keru
