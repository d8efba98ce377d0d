// Reading the ZIP list: the CSV forms accepted, and every fault reported on
// its own line.
#include <gtest/gtest.h>

#include "zip_list.h"

namespace keru {
namespace {

std::string rowsText(const std::vector<ZipRow>& rows) {
    std::string out;
    for (const ZipRow& row : rows) out += std::to_string(row.zip) + "|" + row.city + "|" + row.state + "|" + std::to_string(row.line) + "\n";
    return out;
}

// Each input must parse with no problems and give normalised rows: letters in upper case, blanks
// around a field dropped, a run of blanks inside a name made one. Upper case reaches beyond ASCII:
// the UTF-8 bytes C3 B1 (U+00F1) come back as the single code page 437 byte A5, the capital
// letter. A ZIP repeated with the same city is no fault and keeps the line of its first row,
// whether or not the repeats are adjacent.
TEST(ZipList, ReadsQuotedFieldsLineEndsAndColumnsInAnyOrder) {
    struct Case {
        const char* what;
        const char* csv;
        const char* rows;  // zip|city|state|line, ascending by ZIP
    } cases[] = {
        {"plain, LF", "zip,city,state\n00501,Holtsville,NY\n00001,Alpha,ak\n",
         "1|ALPHA|AK|3\n501|HOLTSVILLE|NY|2\n"},
        {"CRLF, no final line end", "zip,city,state\r\n00501,Holtsville,NY\r\n99999,Omega,AK",
         "501|HOLTSVILLE|NY|2\n99999|OMEGA|AK|3\n"},
        {"quotes, commas and doubled quotes", "zip,city,state\n\"00501\",\"Comma, \"\"Quoted\"\"\",\"NY\"\n",
         "501|COMMA, \"QUOTED\"|NY|2\n"},
        {"byte order mark, blank lines", "\xEF\xBB\xBF" "zip,city,state\n\n00501,Holtsville,NY\n\n",
         "501|HOLTSVILLE|NY|3\n"},
        {"columns reordered, an extra one, blanks around", "State, ZIP ,extra,City\n NY , 00501 ,x,  holts  ville \n",
         "501|HOLTS VILLE|NY|2\n"},
        {"the same ZIP twice with the same city", "zip,city,state\n00501,Holtsville,NY\n00501,HOLTSVILLE,ny\n",
         "501|HOLTSVILLE|NY|2\n"},
        {"UTF-8 name", "zip,city,state\n81212,Ca\xC3\xB1on City,CO\n", "81212|CA\xA5ON CITY|CO|2\n"},
        {"a ZIP again once the rows leave ZIP order",
         "zip,city,state\n00501,Holtsville,NY\n00001,Alpha,ak\n00501,HOLTSVILLE,NY\n00001,alpha,AK\n",
         "1|ALPHA|AK|3\n501|HOLTSVILLE|NY|2\n"},
        {"a column keru does not read named twice", "zip,city,state,note,note\n00501,Holtsville,NY,a,b\n",
         "501|HOLTSVILLE|NY|2\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        std::vector<ZipRow> rows = readZipList("in.csv", c.csv, problems);
        EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
        EXPECT_EQ(rowsText(rows), c.rows) << c.what;
    }
}

TEST(ZipList, ReportsEveryBadRowWithItsLine) {
    struct Case {
        const char* what;
        const char* rows;  // after the header line
        std::vector<std::string> problems;
    } cases[] = {
        {"short ZIP", "9021,Town,CA\n", {"in.csv:2: ZIP code \"9021\" is not five digits"}},
        {"long ZIP", "902100,Town,CA\n", {"in.csv:2: ZIP code \"902100\" is not five digits"}},
        {"ZIP with a letter", "9021O,Town,CA\n", {"in.csv:2: ZIP code \"9021O\" is not five digits"}},
        {"empty ZIP", ",Town,CA\n", {"in.csv:2: ZIP code \"\" is not five digits"}},
        {"empty city", "90210,,CA\n", {"in.csv:2: empty city name"}},
        {"blank city", "90210,\"   \",CA\n", {"in.csv:2: empty city name"}},
        {"one-letter state", "90210,Town,C\n", {"in.csv:2: state \"C\" is not two letters"}},
        {"three-letter state", "90210,Town,CAL\n", {"in.csv:2: state \"CAL\" is not two letters"}},
        {"digit in state", "90210,Town,C1\n", {"in.csv:2: state \"C1\" is not two letters"}},
        {"ZIP again, other city", "90210,Beverly Hills,CA\n90210,Hollywood,CA\n",
         {"in.csv:3: ZIP code 90210 is given again with another city (line 2: BEVERLY HILLS, CA)"}},
        {"ZIP again, other city, out of ZIP order", "90210,Beverly Hills,CA\n00501,Holtsville,NY\n90210,Hollywood,CA\n",
         {"in.csv:4: ZIP code 90210 is given again with another city (line 2: BEVERLY HILLS, CA)"}},
        {"ZIP again, other state", "90210,Town,CA\n90210,Town,NV\n",
         {"in.csv:3: ZIP code 90210 is given again with another city (line 2: TOWN, CA)"}},
        {"character outside the code page", "90210,Euro\xE2\x82\xAC,CA\n",
         {"in.csv:2: city name: character U+20AC is not a printable code page 437 character"}},
        {"control character", "90210,\"Two\nLines\",CA\n",
         {"in.csv:2: city name: character U+000A is not a printable code page 437 character"}},
        {"bad UTF-8", "90210,Caf\xE9,CA\n", {"in.csv:2: city name: text is not valid UTF-8"}},
        {"too few fields", "90210,Town\n", {"in.csv:2: expected 3 fields, found 2"}},
        {"too many fields", "90210,Town,CA,x\n", {"in.csv:2: expected 3 fields, found 4"}},
        {"quote inside a field", "90210,Tow\"n,CA\n", {"in.csv:2: quote inside an unquoted field"}},
        {"text after a closing quote", "90210,\"Town\"x,CA\n", {"in.csv:2: text after a closing quote"}},
        {"quote never closed", "90210,Town,CA\n90211,\"Town,CA\n90212,Town,CA\n",
         {"in.csv:3: quoted field opened on line 3 is never closed"}},
        {"several faults, one row each, lines counted across a quoted line break",
         "1,Town,CA\n90211,\"Quoted\r\n Town\",CA\n90212,Town,C\n",
         {"in.csv:2: ZIP code \"1\" is not five digits",
          "in.csv:3: city name: character U+000D is not a printable code page 437 character",
          "in.csv:5: state \"C\" is not two letters"}},
        {"faults of the CSV and of the rows, in line order",
         "90210,,CA\n90211,Tow\"n,CA\n90212,Town,C\n\"90213,Town,CA\n",
         {"in.csv:2: empty city name", "in.csv:3: quote inside an unquoted field",
          "in.csv:4: state \"C\" is not two letters", "in.csv:5: quoted field opened on line 5 is never closed"}},
        {"several faults in one row", "1,,C\n",
         {"in.csv:2: ZIP code \"1\" is not five digits", "in.csv:2: empty city name",
          "in.csv:2: state \"C\" is not two letters"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        readZipList("in.csv", std::string("zip,city,state\n") + c.rows, problems);
        EXPECT_EQ(problems, c.problems) << c.what;
    }
}

// Without a usable header no column can be placed, so the result must be empty and the header's
// fault the sole message, whatever rows follow. Names match without regard to case or surrounding
// blanks, so " zip " repeats ZIP. When two names are repeated, one is reported:
// state,zip,state,city,zip gives zip, fields 2 and 5.
TEST(ZipList, RefusesAListWithoutItsHeader) {
    for (const char* csv : {"", "00501,Holtsville,NY\n", "zip,name,state\n00501,Holtsville,NY\n"}) {
        std::vector<std::string> problems;
        EXPECT_TRUE(readZipList("in.csv", csv, problems).empty()) << csv;
        EXPECT_EQ(problems, std::vector<std::string>{"in.csv:1: the first row must name the columns zip, city and state"})
            << csv;
    }
    // A column named twice: which of the two to read would be a guess.
    for (auto [csv, problem] : {std::pair<const char*, const char*>{"zip,city,state,city\n00501,Holtsville,NY,Other\n",
                                                                    "in.csv:1: the column city is named twice (fields 2 and 4)"},
                                {"\nZIP,City,State, zip \n00501,Holtsville,NY,00502\n",
                                 "in.csv:2: the column zip is named twice (fields 1 and 4)"},
                                {"state,zip,state,city,zip\n", "in.csv:1: the column zip is named twice (fields 2 and 5)"}}) {
        std::vector<std::string> problems;
        EXPECT_TRUE(readZipList("in.csv", csv, problems).empty()) << csv;
        EXPECT_EQ(problems, std::vector<std::string>{problem}) << csv;
    }
    // Lines ended by a carriage return alone are one line: the reason is said.
    std::vector<std::string> problems;
    // Split at its commas, this one line has the fields zip, city, "state\r00501", Holtsville and
    // "NY\r". The third is not the name state, so the header is refused.
    EXPECT_TRUE(readZipList("in.csv", "zip,city,state\r00501,Holtsville,NY\r", problems).empty());
    EXPECT_EQ(problems, std::vector<std::string>{"in.csv:1: the first row must name the columns zip, city and state; "
                                                 "its lines end in a carriage return alone, not a line feed"});
}

}  // namespace
}  // namespace keru
