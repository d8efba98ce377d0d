/*
 * Turns digit text into integer ZIP codes, one code or the range under a prefix, with nullopt for
 * malformed text; leading zeros drop out, so 02138 becomes 2138.
 */
#include "zip_query.h"

#include <algorithm>

namespace keru {
namespace {

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks nothing itself: parseZipPrefix first ensures one to five digits, which also rules out
// overflow.
std::int32_t number(std::string_view digits) {
    std::int32_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::optional<std::int32_t> parseZip(std::string_view text) {
    const std::size_t size = text.size();
    // The size test must come first, or text[5] could read past a shorter text.
    const bool hyphenated = size == 10 && text[5] == '-';
    if (size != 5 && size != 9 && !hyphenated) return std::nullopt;
    // One pass: every byte a digit but the hyphen, the first five the code.
    std::int32_t value = 0;
    for (std::size_t k = 0; k < size; ++k) {
        if (hyphenated && k == 5) continue;
        // A byte below '0' wraps to a huge unsigned value, so one comparison rejects both sides.
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(text[k]) - '0');
        if (digit > 9) return std::nullopt;
        if (k < 5) value = value * 10 + static_cast<std::int32_t>(digit);
    }
    return value;
}

std::optional<ZipSpan> parseZipPrefix(std::string_view text) {
    if (text.empty() || text.size() > 5 || !allDigits(text)) return std::nullopt;
    std::int32_t width = 1;  // how many ZIP codes share the prefix
    // For "9" width reaches 10000, giving 90000 to 99999; five digits leave it 1, so first equals
    // last.
    for (std::size_t digit = text.size(); digit < 5; ++digit) width *= 10;
    std::int32_t first = number(text) * width;
    return ZipSpan{first, first + width - 1};
}

}  // namespace keru
