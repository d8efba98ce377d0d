// Input that keru repeats in a message (a query, a CSV field, a file name)
// as text that is safe on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keru {

// The longest stretch of input a message repeats, in bytes of the input.
inline constexpr std::size_t MaxEchoed = 100;

// text with every byte that is no printable character written as \xHH: the
// control codes (C0, DEL and the C1 codes U+0080 to U+009F, which terminals
// also obey) and every byte that is not part of valid UTF-8; a backslash
// becomes \\. Printable UTF-8 is kept. Text longer than MaxEchoed bytes is
// cut there, at a character boundary, and ends in "...".
std::string echoed(std::string_view text);

}  // namespace keru
