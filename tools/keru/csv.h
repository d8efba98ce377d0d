// Reading and writing CSV as RFC 4180 has it: fields split by commas, a field
// in double quotes may hold commas, line breaks and doubled quotes, and lines
// end in CRLF or LF.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace keru {

struct CsvRecord {
    int line;                         // line on which the record starts, from 1
    std::vector<std::string> fields;  // as written, quotes removed
};

struct CsvProblem {
    int line;
    std::string what;
};

// The longest field read. No field of a ZIP list comes near it; a longer
// one is a fault of its record, reported with its line, and nothing of it
// beyond this is kept.
inline constexpr std::size_t MaxCsvField = 1000;
// The most fields a record may have: a ZIP list has a handful. A line of
// millions of commas would otherwise cost a field each in memory; it is a
// fault of its record, as a field too long is.
inline constexpr std::size_t MaxCsvFields = 100;

// Splits text into records and gives each to take, as readCsv would list
// them. fields is only valid during the call: a field is a view into text
// where its record holds no quote, or into the reader's own copy.
void forEachCsvRecord(std::string_view text, std::vector<CsvProblem>& problems,
                      const std::function<void(int line, const std::vector<std::string_view>& fields)>& take);
// The same, with each fault given to fault as it is found rather than kept:
// a text of millions of broken lines costs no memory for them.
void forEachCsvRecord(std::string_view text, const std::function<void(int line, const std::string& what)>& fault,
                      const std::function<void(int line, const std::vector<std::string_view>& fields)>& take);

// Splits text into records. Blank lines give no record; a UTF-8 byte order
// mark at the start is skipped. Malformed quoting is reported in problems and
// the rest of its record dropped; reading goes on at the next line.
std::vector<CsvRecord> readCsv(std::string_view text, std::vector<CsvProblem>& problems);

// A field as CSV writes it: in quotes, with quotes doubled, only when it
// holds a comma, a quote or a line break.
std::string csvField(std::string_view text);

}  // namespace keru
