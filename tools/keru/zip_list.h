// Reading the ZIP list that a data file is built from: a CSV file with the
// columns zip, city and state, one row per ZIP code, checked row by row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "faults.h"

namespace keru {

// The two numbers first, side by side, so that no padding follows either:
// a list holds one of these per ZIP code.
struct ZipRow {
    std::int32_t zip;
    int line;           // where the row is in the CSV file
    std::string city;   // normalised, code page 437, not yet shortened
    std::string state;  // two capital letters
};

// The same rows packed: a list of every ZIP code is a few hundred kilobytes,
// all the names in one string, rather than two strings a row.
struct ZipList {
    struct Row {
        std::int32_t zip;
        std::int32_t line;
        std::uint32_t nameAt;  // where the city name begins in names
        std::uint16_t nameLength;
        std::array<char, 2> state;
    };
    std::vector<Row> rows;
    std::string names;  // a name that a row shares with the row before it is there once

    std::string_view city(const Row& row) const { return {names.data() + row.nameAt, row.nameLength}; }
};

// The rows of a ZIP list in ascending order of ZIP code, a ZIP code given
// twice with the same city kept once. Every fault is added to faults as
// "FILE:LINE: what is wrong"; the rows are of use only if there is none.
ZipList readPackedZipList(const std::string& fileName, std::string_view text, Faults& faults);
std::vector<ZipRow> readZipList(const std::string& fileName, std::string_view text, Faults& faults);
// The same, with the faults listed (the first MaxFaultsListed) in problems.
std::vector<ZipRow> readZipList(const std::string& fileName, std::string_view text,
                                std::vector<std::string>& problems);
ZipList readPackedZipList(const std::string& fileName, std::string_view text, std::vector<std::string>& problems);

// One form of the rows from the other. The rows to pack are as readZipList
// gives them: a name is never longer than a CSV field.
std::vector<ZipRow> unpackedRows(const ZipList& list);
ZipList packedRows(const std::vector<ZipRow>& rows);

}  // namespace keru
