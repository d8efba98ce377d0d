// Reading and writing CSV as RFC 4180 has it: fields split by commas, a field
// in double quotes may hold commas, line breaks and doubled quotes, and lines
// end in CRLF or LF.
#pragma once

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

// Splits text into records. Blank lines give no record; a UTF-8 byte order
// mark at the start is skipped. Malformed quoting is reported in problems and
// the rest of its record dropped; reading goes on at the next line.
std::vector<CsvRecord> readCsv(std::string_view text, std::vector<CsvProblem>& problems);

// A field as CSV writes it: in quotes, with quotes doubled, only when it
// holds a comma, a quote or a line break.
std::string csvField(std::string_view text);

}  // namespace keru
