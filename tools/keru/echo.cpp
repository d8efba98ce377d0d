/*
 * Copies input a step at a time, either a whole printable UTF-8 sequence or one escaped byte. The
 * limit counts bytes of input, so escapes can make the result longer than MaxEchoed.
 */
#include "echo.h"

#include "utf8.h"

namespace keru {
namespace {

// Length of the valid UTF-8 sequence of a printable character at text[at],
// or 0.
std::size_t printableSequence(std::string_view text, std::size_t at) {
    char32_t cp = 0;
    std::size_t length = decodeUtf8(text, at, cp);
    return length == 0 || isControl(cp) ? 0 : length;
}

}  // namespace

std::string echoed(std::string_view text) {
    constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    std::size_t at = 0;
    while (at < text.size() && at < MaxEchoed) {
        std::size_t length = printableSequence(text, at);
        // A two-byte character starting at offset 99 would end at 101, so it is left out whole and
        // the dots follow.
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
