#include "zip_list.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "cp437.h"
#include "csv.h"
#include "names.h"

namespace keru {
namespace {

constexpr std::array<std::string_view, 3> Columns = {"zip", "city", "state"};
enum Column { ZipColumn, CityColumn, StateColumn };

std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string lowered(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

bool allOf(std::string_view text, std::size_t length, bool (*test)(char)) {
    return text.size() == length && std::all_of(text.begin(), text.end(), test);
}
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// Which field holds each column, from the header row; false if one is missing.
bool findColumns(const CsvRecord& header, std::array<std::size_t, Columns.size()>& where) {
    for (std::size_t c = 0; c < Columns.size(); ++c) {
        auto found = std::find_if(header.fields.begin(), header.fields.end(),
                                  [&](const std::string& f) { return lowered(trimmed(f)) == Columns[c]; });
        if (found == header.fields.end()) return false;
        where[c] = static_cast<std::size_t>(found - header.fields.begin());
    }
    return true;
}

}  // namespace

std::vector<ZipRow> readZipList(const std::string& fileName, std::string_view text,
                                std::vector<std::string>& problems) {
    auto report = [&](int line, const std::string& what) {
        problems.push_back(fileName + ":" + std::to_string(line) + ": " + what);
    };
    std::vector<CsvProblem> csvProblems;
    std::vector<CsvRecord> records = readCsv(text, csvProblems);
    for (const CsvProblem& p : csvProblems) report(p.line, p.what);

    std::array<std::size_t, Columns.size()> where{};
    if (records.empty() || !findColumns(records.front(), where)) {
        report(records.empty() ? 1 : records.front().line, "the first row must name the columns zip, city and state");
        return {};
    }
    const std::size_t width = records.front().fields.size();

    std::map<std::int32_t, ZipRow> byZip;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.fields.size() != width) {
            report(record.line, "expected " + std::to_string(width) + " fields, found " +
                                    std::to_string(record.fields.size()));
            continue;
        }
        bool good = true;
        std::string zip = trimmed(record.fields[where[ZipColumn]]);
        if (!allOf(zip, 5, isDigit)) {
            report(record.line, "ZIP code \"" + zip + "\" is not five digits");
            good = false;
        }
        std::string problem;
        std::optional<std::string> city = toCp437(record.fields[where[CityColumn]], problem);
        if (!city) {
            report(record.line, "city name: " + problem);
            good = false;
        } else if ((*city = normaliseName(*city)).empty()) {
            report(record.line, "empty city name");
            good = false;
        }
        std::string state = trimmed(record.fields[where[StateColumn]]);
        if (!allOf(state, 2, isLetter)) {
            report(record.line, "state \"" + state + "\" is not two letters");
            good = false;
        }
        if (!good) continue;

        ZipRow row{std::stoi(zip), *city, toCapitals(state), record.line};
        auto [earlier, fresh] = byZip.emplace(row.zip, row);
        const ZipRow& first = earlier->second;
        if (!fresh && (first.city != row.city || first.state != row.state))
            report(record.line, "ZIP code " + zip + " is given again with another city (line " +
                                    std::to_string(first.line) + ": " + toUtf8(first.city) + ", " + first.state +
                                    ")");
    }
    std::vector<ZipRow> rows;
    rows.reserve(byZip.size());
    for (auto& entry : byZip) rows.push_back(std::move(entry.second));
    return rows;
}

}  // namespace keru
