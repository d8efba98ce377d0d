// Splitting CSV text into records: lines without quotes are split a word of
// eight bytes at a time, so every field length and every place of a comma,
// a quote or a line end within a word is tried, and the text's last bytes,
// which are read into a word of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv.h"

namespace keru {
namespace {

// Records as "LINE:FIELD|FIELD|..." a line, and the problems after them.
std::string recordsText(std::string_view text) {
    std::vector<CsvProblem> problems;
    std::string out;
    for (const CsvRecord& record : readCsv(text, problems)) {
        out += std::to_string(record.line) + ":";
        for (std::size_t k = 0; k < record.fields.size(); ++k) out += (k > 0 ? "|" : "") + record.fields[k];
        out += "\n";
    }
    for (const CsvProblem& problem : problems)
        out += "problem " + std::to_string(problem.line) + ": " + problem.what + "\n";
    return out;
}

// The same for text without quotes and no field longer than MaxCsvField,
// split the plain way: at each line feed (a carriage return before it
// dropped), then at each comma; a line with nothing on it gives no record.
std::string plainRecords(std::string_view text) {
    std::string out;
    int line = 1;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        if (end != std::string_view::npos && !row.empty() && row.back() == '\r') row.remove_suffix(1);
        if (!row.empty()) {
            std::string fields(row);
            for (char& ch : fields)
                if (ch == ',') ch = '|';
            out += std::to_string(line) + ":" + fields + "\n";
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
        ++line;
    }
    return out;
}

TEST(Csv, SplitsPlainLinesAtEveryFieldLengthAsThePlainWayDoes) {
    // Three fields of 0 to 17 bytes (a NUL among their bytes), each line
    // ended by LF, CRLF or nothing, after a first line that moves the rest
    // to each place within a word.
    const char* ends[] = {"\n", "\r\n", ""};
    for (std::size_t shift = 0; shift < 8; ++shift)
        for (std::size_t a = 0; a < 18; ++a)
            for (std::size_t b = 0; b < 18; b += 3)
                for (std::size_t c = 0; c < 18; c += 5)
                    for (const char* end : ends) {
                        std::string text = std::string(shift, 'p') + "\n";
                        std::string first(a, 'a');
                        if (a > 2) first[2] = '\0';
                        text += first + "," + std::string(b, 'b') + "," + std::string(c, 'c') + end;
                        text += std::string(c, 'z') + end;
                        ASSERT_EQ(recordsText(text), plainRecords(text))
                            << "shift " << shift << ", fields " << a << " " << b << " " << c;
                    }
}

TEST(Csv, LeavesQuotesLongFieldsManyFieldsAndLoneCarriageReturnsToTheFullReader) {
    const std::string longest(MaxCsvField, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::string records;
    } cases[] = {
        {"a quote in the ninth byte", "abcdefgh\"i,j\n", "problem 1: quote inside an unquoted field\n"},
        {"a quoted field after a field of eight", "abcdefgh,\"q,r\"\nx\n", "1:abcdefgh|q,r\n2:x\n"},
        {"a quote as the last byte", "a,b\nc\"", "1:a|b\nproblem 2: quote inside an unquoted field\n"},
        {"a quoted field never closed", "a,\"b\nc\n", "problem 1: quoted field opened on line 1 is never closed\n"},
        {"a field of the longest length, last", "a," + longest + "\n", "1:a|" + longest + "\n"},
        {"a field of the longest length, first", longest + ",b", "1:" + longest + "|b\n"},
        {"a field one byte longer", "a," + longest + "y\nb\n",
         "2:b\nproblem 1: a field longer than 1000 bytes\n"},
        {"a carriage return not before a line feed stays", "a\rb,c\r\r\n", "1:a\rb|c\r\n"},
        {"commas only", ",,\n", "1:||\n"},
        {"the most fields", std::string(MaxCsvFields - 1, ',') + "\nz\n",
         "1:" + std::string(MaxCsvFields - 1, '|') + "\n2:z\n"},
        {"a field more, plain", std::string(MaxCsvFields, ',') + "\nz\n",
         "2:z\nproblem 1: more than 100 fields\n"},
        {"a field more, quoted", "\"q\"" + std::string(MaxCsvFields, ',') + "\nz\n",
         "2:z\nproblem 1: more than 100 fields\n"},
        {"a carriage return alone", "\r\n\r", "2:\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(recordsText(c.text), c.records) << c.what;
}

}  // namespace
}  // namespace keru
