/*
 * Converts text between UTF-8 and code page 437 and raises code page 437 letters to capitals.
 * Going in, each character is decoded, looked up and stored as one byte, and the first one that
 * cannot be stored ends the conversion with a reason. Coming out cannot fail, as unprintable bytes
 * turn into a replacement character. Lists and queries share one converter, and differ only in
 * whether a missing capital may fall back to its small letter.
 */
#include "cp437.h"

#include <algorithm>
#include <cstdio>

#include "console/cp437.h"

namespace keru {
namespace {

// Printable characters only: ASCII 32..126 and the upper half as the screen
// shows it (the control-range pictures share their bytes with control codes).
std::optional<unsigned char> byteOf(char32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E) return static_cast<unsigned char>(cp);
    // Characters 0 to 31 and 127 get -1 without a lookup. The test below drops them together with
    // characters the table lacks and glyphs whose byte lies below 0x80.
    int byte = cp >= 0x80 ? havrel::console::unicodeToCp437(cp) : -1;
    if (byte < 0x80) return std::nullopt;
    return static_cast<unsigned char>(byte);
}

// Decodes one UTF-8 sequence at text[at], advancing at; nothing if malformed
// (a bad lead or continuation byte, an overlong form, a surrogate).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
    // Needs at to be inside text; the loop in convertToCp437 sees to that.
    auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    // Counts the continuation bytes. Leads 0x80 to 0xC1 give -1, being continuation bytes or the
    // start of overlong forms; leads above 0xF4 come out as 2 here and are refused by the next
    // test.
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0 || lead > 0xF4) return std::nullopt;
    // Keeps the payload bits of the lead: 5, 4 or 3 of them for 1, 2 or 3 further bytes. For é, C3
    // A9, that leaves 3, and 3 * 64 + 0x29 is 0xE9.
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (at >= text.size()) return std::nullopt;
        auto next = static_cast<unsigned char>(text[at]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (next & 0x3F);
        ++at;
    }
    // The smallest value that needs each length, indexed by extra. E0 80 AF decodes to 0x2F, below
    // 0x800, and is refused as overlong.
    constexpr char32_t Lowest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < Lowest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return cp;
}

// Has no four-byte form: code page 437 characters and U+FFFD all lie below 0x10000.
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

bool convertToCp437(std::string_view utf8, std::string& out, std::string& problem, bool smallForCapital) {
    // Most names are printable ASCII, which is the same in both.
    if (std::all_of(utf8.begin(), utf8.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; })) {
        out.append(utf8);
        return true;
    }
    // nextCodePoint moves at forward, so the loop has no step of its own. On failure out keeps
    // what was converted before the bad character.
    for (std::size_t at = 0; at < utf8.size();) {
        std::optional<char32_t> cp = nextCodePoint(utf8, at);
        if (!cp) {
            problem = "text is not valid UTF-8";
            return false;
        }
        // The exact character is tried first: É has its own byte and keeps it, while Á has none
        // and, in a query, becomes á.
        std::optional<unsigned char> byte = byteOf(*cp);
        // Latin-1 capitals sit 0x20 below their small letters (× is none).
        if (!byte && smallForCapital && *cp >= 0xC0 && *cp <= 0xDE && *cp != 0xD7) byte = byteOf(*cp + 0x20);
        if (!byte) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(*cp));
            problem = std::string("character ") + hex + " is not a printable code page 437 character";
            return false;
        }
        out += static_cast<char>(*byte);
    }
    return true;
}

}  // namespace

std::optional<std::string> toCp437(std::string_view utf8, std::string& problem) {
    std::string out;
    if (!appendCp437(utf8, out, problem)) return std::nullopt;
    return out;
}

bool appendCp437(std::string_view utf8, std::string& out, std::string& problem) {
    return convertToCp437(utf8, out, problem, false);
}

std::optional<std::string> queryToCp437(std::string_view utf8, std::string& problem) {
    std::string out;
    if (!convertToCp437(utf8, out, problem, true)) return std::nullopt;
    return out;
}

std::string toUtf8(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        // Where char is signed, bytes from 0x80 up would be negative and miss the test below
        // without this cast.
        auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80)
            appendUtf8(out, havrel::console::cp437ToUnicode(byte));
        else if (byte >= 0x20 && byte < 0x7F)
            out += ch;
        else
            appendUtf8(out, 0xFFFD);
    }
    return out;
}

std::string toCapitals(std::string_view cp437) {
    std::string out(cp437);
    raiseToCapitals(out);
    return out;
}

void raiseToCapitals(std::string& out) { raiseToCapitals(out.data(), out.size()); }

// Works in place because a capital takes one byte, just as its small letter does.
void raiseToCapitals(char* cp437, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
        auto byte = static_cast<unsigned char>(cp437[k]);
        if (byte < 0x80) {
            if (byte >= 'a' && byte <= 'z') cp437[k] = static_cast<char>(byte - ('a' - 'A'));
        } else {
            // Latin-1 small letters sit 0x20 above their capitals.
            char32_t cp = havrel::console::cp437ToUnicode(byte);
            // Leaves out ÷ (0xF7), which is no letter, and ÿ (0xFF), whose value less 0x20 is ß
            // and not its capital. A letter whose capital has no byte, such as á, stays small.
            if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
                if (std::optional<unsigned char> capital = byteOf(cp - 0x20)) cp437[k] = static_cast<char>(*capital);
        }
    }
}

}  // namespace keru
