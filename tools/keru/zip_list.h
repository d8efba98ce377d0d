// Reading the ZIP list that a data file is built from: a CSV file with the
// columns zip, city and state, one row per ZIP code, checked row by row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keru {

// The two numbers first, side by side, so that no padding follows either:
// a list holds one of these per ZIP code.
struct ZipRow {
    std::int32_t zip;
    int line;           // where the row is in the CSV file
    std::string city;   // normalised, code page 437, not yet shortened
    std::string state;  // two capital letters
};

// The rows of a ZIP list in ascending order of ZIP code, a ZIP code given
// twice with the same city kept once. Every fault is added to problems as
// "FILE:LINE: what is wrong"; the rows are of use only if there is none.
std::vector<ZipRow> readZipList(const std::string& fileName, std::string_view text,
                                std::vector<std::string>& problems);

}  // namespace keru
