#include "zip_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "cp437.h"
#include "csv.h"
#include "echo.h"
#include "names.h"
#include "postal/data_format.h"

namespace keru {
namespace {

constexpr std::array<std::string_view, 3> Columns = {"zip", "city", "state"};
enum Column { ZipColumn, CityColumn, StateColumn };

std::string_view trimmed(std::string_view text) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view view) {
    std::string text(view);
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

template <typename Test>
bool allOf(std::string_view text, std::size_t length, Test test) {
    if (text.size() != length) return false;
    for (char ch : text)
        if (!test(ch)) return false;
    return true;
}
constexpr auto isLetter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };

// The value of five digits; -1 for any other text.
std::int32_t fiveDigits(std::string_view text) {
    if (text.size() != 5) return -1;
    std::int32_t value = 0;
    for (char ch : text) {
        const auto digit = static_cast<unsigned char>(ch - '0');
        if (digit > 9) return -1;
        value = value * 10 + digit;
    }
    return value;
}

// Which field holds each column, from the header row; false if one is
// missing, or named twice (in twice, which field it names), as which of the
// two holds it would be a guess.
bool findColumns(const std::vector<std::string_view>& header, std::array<std::size_t, Columns.size()>& where,
                 std::string& twice) {
    twice.clear();
    for (std::size_t c = 0; c < Columns.size(); ++c) {
        auto named = [&](std::string_view f) { return lowered(trimmed(f)) == Columns[c]; };
        auto found = std::find_if(header.begin(), header.end(), named);
        if (found == header.end()) return false;
        where[c] = static_cast<std::size_t>(found - header.begin());
        auto again = std::find_if(found + 1, header.end(), named);
        if (again != header.end() && twice.empty())
            twice = "the column " + std::string(Columns[c]) + " is named twice (fields " + std::to_string(where[c] + 1) +
                    " and " + std::to_string(again - header.begin() + 1) + ")";
    }
    return twice.empty();
}

}  // namespace

ZipList readPackedZipList(const std::string& fileName, std::string_view text, Faults& faults) {
    static_assert(MaxCsvField <= UINT16_MAX, "a name's length fits its row");
    // Every fault with its line: faults keeps those it lists, in line order.
    auto report = [&](int line, const std::string& what) {
        if (!faults.kept(line)) return faults.skip();
        faults.add(line, echoed(fileName) + ":" + std::to_string(line) + ": " + what);
    };
    bool sawHeader = false;
    bool goodHeader = false;
    bool bareReturns = false;  // the header holds a carriage return that ends no line
    std::string twice;         // a column the header names twice
    int headerLine = 1;
    std::size_t width = 0;
    std::array<std::size_t, Columns.size()> where{};
    // Rows in the order read; each ZIP code's first row by the ZIP code.
    // There are at most as many as ZIP codes, and no more names than text:
    // a name in code page 437 is never longer than in UTF-8.
    ZipList read;
    // A row takes at least ten bytes (five digits, a letter, two letters
    // and two commas) and its line end.
    read.rows.reserve(std::min(text.size() / 11 + 1, static_cast<std::size_t>(havrel::MaxZipCode) + 1));
    read.names.reserve(text.size());
    // Where each ZIP code's first row is, made only once the rows stop
    // coming in ascending order: until then a ZIP code given again can only
    // be the last row's. Most lists are in order and never need it.
    std::vector<std::int32_t> firstRow;
    auto rowOfZip = [&](std::int32_t zip) -> std::int32_t& {
        if (firstRow.empty()) {
            firstRow.assign(static_cast<std::size_t>(havrel::MaxZipCode) + 1, -1);
            for (std::size_t r = 0; r < read.rows.size(); ++r)
                firstRow[static_cast<std::size_t>(read.rows[r].zip)] = static_cast<std::int32_t>(r);
        }
        return firstRow[static_cast<std::size_t>(zip)];
    };

    // A record whose quoting is broken gives no row, so its fault is never
    // on the line of another.
    std::string problem;
    forEachCsvRecord(text, report, [&](int line, const std::vector<std::string_view>& fields) {
        if (!sawHeader) {
            sawHeader = true;
            headerLine = line;
            goodHeader = findColumns(fields, where, twice);
            width = fields.size();
            for (std::string_view field : fields) bareReturns = bareReturns || field.find('\r') != field.npos;
            return;
        }
        if (!goodHeader) return;
        if (fields.size() != width) {
            report(line, "expected " + std::to_string(width) + " fields, found " + std::to_string(fields.size()));
            return;
        }
        bool good = true;
        // A field that is already what it must be is not trimmed first.
        std::string_view zip = fields[where[ZipColumn]];
        std::int32_t number = fiveDigits(zip);
        if (number < 0 && (number = fiveDigits(zip = trimmed(zip))) < 0) {
            report(line, "ZIP code \"" + echoed(zip) + "\" is not five digits");
            good = false;
        }
        // The name goes straight to the end of names, and is taken back if
        // the row is not kept.
        std::string& names = read.names;
        const std::size_t nameAt = names.size();
        if (!appendNormalisedName(fields[where[CityColumn]], names, problem)) {
            report(line, "city name: " + problem);
            good = false;
        } else if (names.size() == nameAt) {
            report(line, "empty city name");
            good = false;
        }
        std::string_view state = fields[where[StateColumn]];
        if (!allOf(state, 2, isLetter) && !allOf(state = trimmed(state), 2, isLetter)) {
            report(line, "state \"" + echoed(state) + "\" is not two letters");
            good = false;
        }
        if (!good) {
            names.resize(nameAt);
            return;
        }

        auto capital = [](char letter) { return letter >= 'a' ? static_cast<char>(letter - ('a' - 'A')) : letter; };
        ZipList::Row row{number, line, static_cast<std::uint32_t>(nameAt),
                               static_cast<std::uint16_t>(names.size() - nameAt),
                               {capital(state[0]), capital(state[1])}};
        std::int32_t first = -1;
        if (firstRow.empty() && (read.rows.empty() || read.rows.back().zip < number)) {
            // still in ascending order: a new ZIP code
        } else if (firstRow.empty() && read.rows.back().zip == number) {
            first = static_cast<std::int32_t>(read.rows.size()) - 1;
        } else {
            std::int32_t& slot = rowOfZip(number);
            if (slot < 0) slot = static_cast<std::int32_t>(read.rows.size());
            else first = slot;
        }
        if (first < 0) {
            // A name the row before holds too is kept once, for both.
            if (!read.rows.empty() && read.city(read.rows.back()) == read.city(row)) {
                names.resize(nameAt);
                row.nameAt = read.rows.back().nameAt;
            }
            read.rows.push_back(row);
            return;
        }
        const ZipList::Row& earlier = read.rows[static_cast<std::size_t>(first)];
        if (read.city(earlier) != read.city(row) || earlier.state != row.state)
            report(line, "ZIP code " + std::string(zip) + " is given again with another city (line " +
                             std::to_string(earlier.line) + ": " + toUtf8(read.city(earlier)) + ", " +
                             std::string(earlier.state.data(), earlier.state.size()) + ")");
        names.resize(nameAt);
    });

    if (!goodHeader && !twice.empty())
        report(headerLine, twice);
    else if (!goodHeader)
        report(headerLine, std::string("the first row must name the columns zip, city and state") +
                               (bareReturns ? "; its lines end in a carriage return alone, not a line feed" : ""));
    if (!goodHeader) return {};

    // Most lists come in ZIP order already, and are given back as read.
    if (firstRow.empty() || std::is_sorted(read.rows.begin(), read.rows.end(),
                                           [](const ZipList::Row& a, const ZipList::Row& b) { return a.zip < b.zip; }))
        return read;
    ZipList list;
    list.names = std::move(read.names);
    list.rows.reserve(read.rows.size());
    for (std::int32_t index : firstRow)
        if (index >= 0) list.rows.push_back(read.rows[static_cast<std::size_t>(index)]);
    return list;
}

std::vector<ZipRow> readZipList(const std::string& fileName, std::string_view text, Faults& faults) {
    return unpackedRows(readPackedZipList(fileName, text, faults));
}

ZipList readPackedZipList(const std::string& fileName, std::string_view text, std::vector<std::string>& problems) {
    Faults faults;
    ZipList list = readPackedZipList(fileName, text, faults);
    for (std::string& fault : faults.listed()) problems.push_back(std::move(fault));
    return list;
}

std::vector<ZipRow> readZipList(const std::string& fileName, std::string_view text,
                                std::vector<std::string>& problems) {
    return unpackedRows(readPackedZipList(fileName, text, problems));
}

std::vector<ZipRow> unpackedRows(const ZipList& list) {
    std::vector<ZipRow> rows;
    rows.reserve(list.rows.size());
    for (const ZipList::Row& row : list.rows)
        rows.push_back(
            {row.zip, row.line, std::string(list.city(row)), std::string(row.state.data(), row.state.size())});
    return rows;
}

ZipList packedRows(const std::vector<ZipRow>& rows) {
    ZipList list;
    list.rows.reserve(rows.size());
    for (const ZipRow& row : rows) {
        const std::size_t length = std::min(row.city.size(), std::size_t{UINT16_MAX});
        ZipList::Row packed{row.zip, row.line, static_cast<std::uint32_t>(list.names.size()),
                            static_cast<std::uint16_t>(length), {' ', ' '}};
        for (std::size_t k = 0; k < packed.state.size() && k < row.state.size(); ++k) packed.state[k] = row.state[k];
        list.names.append(row.city, 0, length);
        list.rows.push_back(packed);
    }
    return list;
}

}  // namespace keru
