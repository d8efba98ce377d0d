// Text in keru's input and output is UTF-8; the data file holds code page 437
// bytes. These convert between the two, and raise names to capitals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keru {

// The code page 437 bytes of a UTF-8 text, by the screen's own table. Only
// printable characters convert: ASCII 32..126 and the upper half but for 255,
// which the screen shows blank. The control codes and the glyphs that share
// their bytes (among them 13 and 26, which a text mode reader would take as
// line end and file end) are refused. On failure gives nothing and says why
// in problem.
std::optional<std::string> toCp437(std::string_view utf8, std::string& problem);
// The same, added to the end of out; on failure out may hold part of it.
bool appendCp437(std::string_view utf8, std::string& out, std::string& problem);
// The same for a query, which matches without regard to case: a capital
// that code page 437 lacks (Á, Í, Ó, Ú, À, ...) is taken as its small letter
// where code page 437 has that (á, í, ó, ú, à, ...).
std::optional<std::string> queryToCp437(std::string_view utf8, std::string& problem);

// The UTF-8 text of code page 437 bytes; a byte below 32 or 127 comes out as
// U+FFFD, which no valid file holds.
std::string toUtf8(std::string_view cp437);

// Raises "a".."z" and those accented small letters whose capital code page
// 437 also has (for instance é to É); every other byte stays.
std::string toCapitals(std::string_view cp437);
void raiseToCapitals(std::string& cp437);  // the same, in place
void raiseToCapitals(char* cp437, std::size_t length);

}  // namespace keru
