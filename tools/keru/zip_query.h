// The ZIP codes keru zip reads from the shell: a ZIP code, a ZIP+4 code
// (looked up by its first five digits), or with --prefix the first one to
// five digits of ZIP codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace keru {

// The ZIP code text names: five digits, or ZIP+4 as nine digits or as five
// digits, a hyphen and four. Nothing for any other text.
std::optional<std::int32_t> parseZip(std::string_view text);

// Every ZIP code from first to last, both included.
struct ZipSpan {
    std::int32_t first;
    std::int32_t last;
};

// The ZIP codes that begin with text, one to five digits: 021 gives 02100
// to 02199. Nothing for any other text.
std::optional<ZipSpan> parseZipPrefix(std::string_view text);

}  // namespace keru
