#include "zip_list.h"

#include <algorithm>
#include <array>
#include <optional>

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
constexpr auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
constexpr auto isLetter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };

// Which field holds each column, from the header row; false if one is missing.
bool findColumns(const std::vector<std::string>& header, std::array<std::size_t, Columns.size()>& where) {
    for (std::size_t c = 0; c < Columns.size(); ++c) {
        auto found = std::find_if(header.begin(), header.end(),
                                  [&](const std::string& f) { return lowered(trimmed(f)) == Columns[c]; });
        if (found == header.end()) return false;
        where[c] = static_cast<std::size_t>(found - header.begin());
    }
    return true;
}

}  // namespace

std::vector<ZipRow> readZipList(const std::string& fileName, std::string_view text,
                                std::vector<std::string>& problems) {
    std::vector<std::string> rowProblems;
    auto report = [&](int line, const std::string& what) {
        rowProblems.push_back(echoed(fileName) + ":" + std::to_string(line) + ": " + what);
    };
    bool sawHeader = false;
    bool goodHeader = false;
    int headerLine = 1;
    std::size_t width = 0;
    std::array<std::size_t, Columns.size()> where{};
    // Rows in the order read; each ZIP code's first row by the ZIP code.
    std::vector<ZipRow> read;
    read.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // Where each ZIP code's first row is, made only once the rows stop
    // coming in ascending order: until then a ZIP code given again can only
    // be the last row's. Most lists are in order and never need it.
    std::vector<std::int32_t> firstRow;
    auto rowOfZip = [&](std::int32_t zip) -> std::int32_t& {
        if (firstRow.empty()) {
            firstRow.assign(static_cast<std::size_t>(havrel::MaxZipCode) + 1, -1);
            for (std::size_t r = 0; r < read.size(); ++r)
                firstRow[static_cast<std::size_t>(read[r].zip)] = static_cast<std::int32_t>(r);
        }
        return firstRow[static_cast<std::size_t>(zip)];
    };

    std::vector<CsvProblem> csvProblems;
    forEachCsvRecord(text, csvProblems, [&](int line, const std::vector<std::string>& fields) {
        if (!sawHeader) {
            sawHeader = true;
            headerLine = line;
            goodHeader = findColumns(fields, where);
            width = fields.size();
            return;
        }
        if (!goodHeader) return;
        if (fields.size() != width) {
            report(line, "expected " + std::to_string(width) + " fields, found " + std::to_string(fields.size()));
            return;
        }
        bool good = true;
        std::string_view zip = trimmed(fields[where[ZipColumn]]);
        if (!allOf(zip, 5, isDigit)) {
            report(line, "ZIP code \"" + echoed(zip) + "\" is not five digits");
            good = false;
        }
        std::string problem;
        std::optional<std::string> city = toCp437(fields[where[CityColumn]], problem);
        if (!city) {
            report(line, "city name: " + problem);
            good = false;
        } else if (normaliseNameInPlace(*city), city->empty()) {
            report(line, "empty city name");
            good = false;
        }
        std::string_view state = trimmed(fields[where[StateColumn]]);
        if (!allOf(state, 2, isLetter)) {
            report(line, "state \"" + echoed(state) + "\" is not two letters");
            good = false;
        }
        if (!good) return;

        std::int32_t number = 0;
        for (char digit : zip) number = number * 10 + (digit - '0');
        ZipRow row{number, line, std::move(*city), toCapitals(state)};
        std::int32_t first = -1;
        if (firstRow.empty() && (read.empty() || read.back().zip < number)) {
            // still in ascending order: a new ZIP code
        } else if (firstRow.empty() && read.back().zip == number) {
            first = static_cast<std::int32_t>(read.size()) - 1;
        } else {
            std::int32_t& slot = rowOfZip(number);
            if (slot < 0) slot = static_cast<std::int32_t>(read.size());
            else first = slot;
        }
        if (first < 0) {
            read.push_back(std::move(row));
            return;
        }
        const ZipRow& earlier = read[static_cast<std::size_t>(first)];
        if (earlier.city != row.city || earlier.state != row.state)
            report(line, "ZIP code " + std::string(zip) + " is given again with another city (line " +
                             std::to_string(earlier.line) + ": " + toUtf8(earlier.city) + ", " + earlier.state + ")");
    });

    for (const CsvProblem& p : csvProblems)
        problems.push_back(echoed(fileName) + ":" + std::to_string(p.line) + ": " + p.what);
    if (!goodHeader) {
        problems.push_back(echoed(fileName) + ":" + std::to_string(headerLine) +
                           ": the first row must name the columns zip, city and state");
        return {};
    }
    problems.insert(problems.end(), rowProblems.begin(), rowProblems.end());

    // Most lists come in ZIP order already, and are given back as read.
    if (firstRow.empty() ||
        std::is_sorted(read.begin(), read.end(), [](const ZipRow& a, const ZipRow& b) { return a.zip < b.zip; }))
        return read;
    std::vector<ZipRow> rows;
    rows.reserve(read.size());
    for (std::int32_t index : firstRow)
        if (index >= 0) rows.push_back(std::move(read[static_cast<std::size_t>(index)]));
    return rows;
}

}  // namespace keru
