#include "zip_query.h"

#include <algorithm>

namespace keru {
namespace {

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::int32_t number(std::string_view digits) {
    std::int32_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::optional<std::int32_t> parseZip(std::string_view text) {
    bool plain = text.size() == 5 || text.size() == 9;
    bool hyphenated = text.size() == 10 && text[5] == '-';
    if (!plain && !hyphenated) return std::nullopt;
    if (!allDigits(text.substr(0, 5)) || !allDigits(text.substr(hyphenated ? 6 : 5))) return std::nullopt;
    return number(text.substr(0, 5));
}

std::optional<ZipSpan> parseZipPrefix(std::string_view text) {
    if (text.empty() || text.size() > 5 || !allDigits(text)) return std::nullopt;
    std::int32_t width = 1;  // how many ZIP codes share the prefix
    for (std::size_t digit = text.size(); digit < 5; ++digit) width *= 10;
    std::int32_t first = number(text) * width;
    return ZipSpan{first, first + width - 1};
}

}  // namespace keru
