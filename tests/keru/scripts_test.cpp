// keru for scripts: JSON rows and their escaping, the header, rows kept for
// misses, ZIP+4, ZIP prefixes, states the file lacks, and the spellings a
// city query forgives. The parsers and the escaping called directly, then
// the binary on small files.
#include <gtest/gtest.h>

#include <algorithm>

#include "output.h"
#include "run_keru.h"
#include "sample.h"
#include "spelling.h"
#include "zip_query.h"

namespace keru {
namespace {

using test::runKeru;

// The mark expected wherever a byte cannot be shown as it is. It is three bytes long, so the
// expected texts below are built by joining it with plain pieces.
const std::string Fffd = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Only two shapes pass: five digits, or nine with an optional hyphen after the fifth. The last
// four are dropped, so 90210-1234 gives 90210, yet they must still be digits, as 90210-12a4 shows.
// The letter O in 9021O and the non-ASCII digit U+0660, bytes D9 A0, are no digits here, and a
// trailing line feed is refused too, so callers have to trim a line first.
TEST(ParseZip, FiveDigitsOrZipPlusFourAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> zip;
    } cases[] = {
        {"90210", 90210},       {"00501", 501},         {"90210-1234", 90210}, {"902101234", 90210},
        {"00000-0000", 0},      {"99999", 99999},       {"9021", {}},          {"902101", {}},
        {"90210-123", {}},      {"90210-12345", {}},    {"90210 1234", {}},    {"9021-01234", {}},
        {"90210-", {}},         {"90210--123", {}},     {"9021O", {}},         {"90210-12a4", {}},
        {"", {}},               {"-90210", {}},         {"+9021", {}},         {"9021\xD9\xA0", {}},
        {"90210_1234", {}},     {"90210\n", {}},
    };
    // The optionals are compared whole, so a refusal, {}, stays distinct from the valid ZIP code 0
    // that 00000-0000 gives.
    for (const Case& c : cases) EXPECT_EQ(parseZip(c.text), c.zip) << c.text;
}

// The digits left out run from all zeros to all nines: 021 lacks two, so its span is 02100 to
// 02199, a hundred codes. Leading zeros count as digits, which is why 02 begins at 2000 and not at
// 20000. With five digits first and last are the same. No digits at all is a refusal, not the span
// of everything.
TEST(ParseZipPrefix, OneToFiveDigitsGiveTheirSpan) {
    struct Case {
        const char* text;
        std::int32_t first;  // -1: refused
        std::int32_t last;
    } cases[] = {
        {"0", 0, 9999},       {"9", 90000, 99999},  {"02", 2000, 2999},     {"021", 2100, 2199},
        {"0213", 2130, 2139}, {"02134", 2134, 2134}, {"99999", 99999, 99999}, {"", -1, 0},
        {"021345", -1, 0},    {"02a", -1, 0},       {" 02", -1, 0},         {"02-", -1, 0},
    };
    for (const Case& c : cases) {
        std::optional<ZipSpan> span = parseZipPrefix(c.text);
        // No ZIP code is negative, so -1 can mark a refusal. The continue keeps the lines below
        // from reading an empty optional.
        if (c.first < 0) {
            EXPECT_FALSE(span) << c.text;
            continue;
        }
        // ASSERT rather than EXPECT, since span is dereferenced next.
        ASSERT_TRUE(span) << c.text;
        EXPECT_EQ(span->first, c.first) << c.text;
        EXPECT_EQ(span->last, c.last) << c.text;
    }
}

TEST(JsonString, EscapesQuotesBackslashesAndControlsAndRepairsBadUtf8) {
    struct Case {
        std::string text;
        std::string json;
    } cases[] = {
        {"BEVERLY HILLS", "\"BEVERLY HILLS\""},
        {"", "\"\""},
        {"O\"NEIL", "\"O\\\"NEIL\""},
        {"A\\B", "\"A\\\\B\""},
        {"\"\\\"", "\"\\\"\\\\\\\"\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\x01\x1f\n\t\r", "\"\\u0001\\u001f\\u000a\\u0009\\u000d\""},
        {"\x1b[2J", "\"\\u001b[2J\""},
        {"\x7f", "\"\\u007f\""},
        {"\xC2\x9B" "1m", "\"\\u009b1m\""},                            // C1 CSI, as UTF-8
        {"CA\xC3\x91ON \xE2\x82\xAC \xF0\x9F\x98\x80", "\"CA\xC3\x91ON \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xFF", "\"" + Fffd + "\""},
        {"a\xC3", "\"a" + Fffd + "\""},                                // cut short
        {"\xC0\xAF", "\"" + Fffd + Fffd + "\""},                       // overlong
        {"\xED\xA0\x80", "\"" + Fffd + Fffd + Fffd + "\""},            // a surrogate
        {"\xF4\x90\x80\x80", "\"" + Fffd + Fffd + Fffd + Fffd + "\""}, // above U+10FFFF
        {"\xE2\x82" "A", "\"" + Fffd + Fffd + "A\""},                  // a continuation missing
    };
    for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

TEST(CsvEcho, QuotesAsCsvAndKeepsControlsAndBadBytesOut) {
    struct Case {
        std::string text;
        std::string field;
    } cases[] = {
        {"90211", "90211"},
        {"9,0", "\"9,0\""},
        {"9\"0", "\"9\"\"0\""},
        {"\x1b[2J", Fffd + "[2J"},
        {"\xC2\x9B" "2J", Fffd + "2J"},
        {"\xFF" "1", Fffd + "1"},
        {"PE\xC3\x91" "A", "PE\xC3\x91" "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(csvEcho(c.text), c.field) << c.text;
}

// A spelling is a prefix to look for, and a trailing space in it means that the word ends there.
// SAINT therefore offers "ST " and not ST, which would also begin STACY. ST offers SAINT without a
// space, because the typed word may still be unfinished. Once a space is typed, the long form gets
// one too: "FT " gives "FORT ". Several table words in one query combine, as SAINT MOUNT shows
// with "ST MT ".
TEST(Spellings, EachTableWordEitherWayAndTheLastWordBegun) {
    auto has = [](const std::vector<std::string>& all, const std::string& one) {
        return std::find(all.begin(), all.end(), one) != all.end();
    };
    struct Case {
        const char* typed;
        std::vector<std::string> among;   // spellings that must be there
        std::vector<std::string> absent;  // and some that must not
    } cases[] = {
        {"SAINT P", {"SAINT P", "ST P"}, {"SAINT", "ST"}},
        {"ST P", {"ST P", "SAINT P"}, {}},
        {"ST", {"ST", "SAINT"}, {"ST "}},          // the short form unfinished: the long one begun
        {"SAINT", {"SAINT", "ST "}, {"ST"}},       // the long form whole: the short one as a word
        {"SAIN", {"SAIN", "ST "}, {"ST"}},         // begun
        {"S", {"S"}, {"ST ", "S "}},               // one letter begins too much
        {"MOUN", {"MT ", "MTN ", "MTNS "}, {}},
        {"MT VERNON", {"MOUNT VERNON"}, {}},
        {"FORT J", {"FT J"}, {}},
        {"FT ", {"FT ", "FORT "}, {"FORT"}},      // a trailing space ends the word
        {"ESSEX JCT", {"ESSEX JUNCTION"}, {}},
        {"RICHMOND HEIGHTS", {"RICHMOND HTS "}, {}},
        {"N SALEM", {"NORTH SALEM"}, {}},
        {"NORTH BAB", {"N BAB"}, {}},
        {"SAINT MOUNT", {"ST MT ", "SAINT MT ", "ST MOUNT"}, {}},
        {"FAIRCHILD AIR FORCE BASE", {"FAIRCHILD AFB "}, {}},
        {"FAIRCHILD AIR FO", {"FAIRCHILD AFB "}, {}},
        {"CENTER", {"CTR "}, {}},
        {"CTR", {"CENTER", "CENTRE"}, {}},
        {"", {""}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> spellings = spellingsOf(c.typed);
        // The text as typed has to come first, even when it is empty or holds no table word.
        // Reading front() also relies on the list never being empty.
        EXPECT_EQ(spellings.front(), c.typed);
        // Only the listed spellings are checked, so others may be present and their order after
        // the first is free.
        for (const std::string& one : c.among) EXPECT_TRUE(has(spellings, one)) << c.typed << " -> " << one;
        for (const std::string& one : c.absent) EXPECT_FALSE(has(spellings, one)) << c.typed << " -> " << one;
    }
}

TEST(Spellings, StayBoundedForHostileInput) {
    std::string many;
    // Twenty words with two forms each would make 2 to the 20th, 1,048,576 spellings, if every
    // combination were built.
    for (int k = 0; k < 20; ++k) many += "ST ";
    EXPECT_LE(spellingsOf(many).size(), MaxSpellings);
    // One word of 100,000 letters is longer than any table word and begins none, so the only
    // spelling is the text itself.
    std::string huge(100000, 'S');
    EXPECT_EQ(spellingsOf(huge), std::vector<std::string>{huge});
}

// The typed text is prepared once by forgivingPrefix and then held against a stored name. The end
// of a stored name ends a word just as a space does, so SAINT finds a bare ST, and "ST PAUL "
// finds ST PAUL PARK but not ST PAULS. Accents are dropped on both sides, so PENAS finds PEÑASCO
// and PEÑA finds PENA BLANCA. A different letter still fails: PENA is not PEPA. The first two
// stored names end in spaces, which must not disturb a match.
TEST(MatchesForgivingly, SpellingsAndAccentsBothWays) {
    struct Case {
        const char* typed;  // code page 437, capitals
        const char* stored;
        bool matches;
    } cases[] = {
        {"SAINT P", "ST PAUL           ", true},
        {"ST P", "SAINT PAUL        ", true},
        {"ST", "SAINT PAUL", true},
        {"ST", "SAINTE MARIE", true},
        {"SAINT", "ST PAUL", true},
        {"SAINT", "STACY", false},      // ST as a whole word only
        {"SAINT", "ST", true},
        {"MOUNT V", "MT VERNON", true},
        {"MT K", "MOUNT KISCO", true},
        {"PE\xA5" "A", "PENA BLANCA", true},  // PEÑA
        {"PENAS", "PE\xA5" "ASCO", true},     // and the other way
        {"ESPA\xA4OLA", "ESPA\xA5OLA", true}, // small ñ typed, raised before
        {"\x90LAN", "ELAN", true},             // É
        {"PENA", "PEPA", false},
        {"HOL", "ALPHA", false},
        {"ST PAUL PARK X", "ST PAUL PARK", false},
        {"ST PAUL ", "ST PAUL PARK", true},
        {"ST PAUL ", "ST PAULS", false},
    };
    // The literals are split after some hex escapes because the next letter, such as A, is itself
    // a hex digit and would be read as part of the escape.
    for (const Case& c : cases)
        EXPECT_EQ(matchesForgivingly(forgivingPrefix(c.typed), c.stored), c.matches) << c.typed << " / " << c.stored;
}

// The tests share one temporary directory and the data files in it. keru runs inside that
// directory, so file names in arguments and in expected messages stay short and the same on every
// run. A test that needs another file can add it under a name of its own.
class Scripts : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The two lists go through keru build itself, so
    // a fault in build shows up here before any query is tried.
    static void SetUpTestSuite() {
        dir = havrel::fixture::makeTempDir();
        havrel::fixture::writeFile(dir + "/sample.csv", test::SampleCsv);
        // Most words appear long in one name and short in another, so a query can miss as typed
        // and succeed by the other form. Saint Paul has 55101 and 55105 with other cities between
        // them, which gives it two separate ranges and lets --all show that rows are grouped by
        // city and not sorted by ZIP code.
        havrel::fixture::writeFile(dir + "/spellings.csv",
                                   "zip,city,state\n"
                                   "55101,Saint Paul,MN\n"
                                   "55102,St Paul Park,MN\n"
                                   "55103,Stacy,MN\n"
                                   "55104,Sainte Marie,MN\n"
                                   "55105,Saint Paul,MN\n"
                                   "10549,Mount Kisco,NY\n"
                                   "10550,Mt Vernon,NY\n"
                                   "12069,Fort Hunter,NY\n"
                                   "12070,Ft Johnson,NY\n"
                                   "11372,Jackson Heights,NY\n"
                                   "11373,Richmond Hts,NY\n"
                                   "10560,North Salem,NY\n"
                                   "10561,N Babylon,NY\n"
                                   "05001,White River Jct,VT\n"
                                   "05002,Essex Junction,VT\n"
                                   "87001,Pena Blanca,NM\n"
                                   "87002,Pe\xC3\xB1" "asco,NM\n"
                                   "87003,Espa\xC3\xB1ola,NM\n");
        for (const char* name : {"sample", "spellings"}) {
            test::Run built =
                runKeru({"build", std::string(name) + ".csv", "-o", std::string(name) + ".dat"}, dir);
            // ASSERT leaves this function at once, and the build's own error text goes into the
            // failure message.
            ASSERT_EQ(built.status, 0) << built.err;
        }
        // Names no CSV list can give, as a damaged or foreign file might hold
        // them: quotes, backslashes, control bytes, an escape sequence, and
        // a state that is one.
        using havrel::fixture::City;
        using havrel::fixture::ZipRange;
        // These bytes are written directly, without build. Byte 0x80 in the last name is a
        // printable character, Ç in code page 437, so it must come out as a letter while the
        // control bytes beside it do not. In the second name the literal is split so that B is not
        // taken as a hex digit of \x7f.
        havrel::fixture::writeFile(dir + "/hostile.dat",
                                   havrel::fixture::dataFileBytes(
                                       {ZipRange{1, 1, 1}, ZipRange{2, 2, 2}, ZipRange{3, 3, 3}},
                                       {City{"AA", "O\"NEIL \\ X", 1}, City{"BB", "\x01\x1b[2J\x7f" "B", 2},
                                        City{"\x1b[", "C\x80", 3}}));
    }
    // The whole directory goes only after the last test, including files that single tests added.
    static void TearDownTestSuite() { havrel::fixture::removeTree(dir); }

    // One run of keru: its arguments, its standard input, and exactly what it must return and
    // write. Standard output and standard error are kept apart, so a message that strays among the
    // rows fails the test.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out;
        std::string err;
    };
    // Uses EXPECT throughout, so one failing case does not hide those after it.
    static void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            test::Run run = runKeru(c.args, dir, c.input);
            // The command is rebuilt as text for the failure message, since a table row has no
            // name of its own.
            std::string shown;
            for (const std::string& arg : c.args) shown += arg + " ";
            shown += "< " + c.input;
            // In these tables the status is 0 when everything asked for was found and 1 when
            // anything was missed or refused, even if other rows were printed.
            EXPECT_EQ(run.status, c.status) << shown;
            EXPECT_EQ(run.out, c.out) << shown;
            EXPECT_EQ(run.err, c.err) << shown;
        }
    }
    // Static because gtest makes a new Scripts object for each test, while the directory has to
    // outlast them all.
    static std::string dir;
};
std::string Scripts::dir;

TEST_F(Scripts, JsonRowsAreEscapedAndHeaderComesFirst) {
    check({
        {{"zip", "-f", "sample.dat", "--json", "00501", "20001", "81212"}, "", 0,
         "{\"zip\":\"00501\",\"city\":\"HOLTSVILLE\",\"state\":\"NY\"}\n"
         "{\"zip\":\"20001\",\"city\":\"COMMA, TOWN\",\"state\":\"DC\"}\n"
         "{\"zip\":\"81212\",\"city\":\"CA\xC3\x91ON CITY\",\"state\":\"CO\"}\n",
         ""},
        {{"zip", "-f", "hostile.dat", "--json", "00001", "00002", "00003"}, "", 0,
         "{\"zip\":\"00001\",\"city\":\"O\\\"NEIL \\\\ X\",\"state\":\"AA\"}\n"
         "{\"zip\":\"00002\",\"city\":\"" + Fffd + Fffd + "[2J" + Fffd + "B\",\"state\":\"BB\"}\n"
         "{\"zip\":\"00003\",\"city\":\"C\xC3\x87\",\"state\":\"" + Fffd + "[\"}\n",
         ""},
        {{"zip", "-f", "hostile.dat", "00001", "00002"}, "", 0,
         "00001,\"O\"\"NEIL \\ X\",AA\n00002," + Fffd + Fffd + "[2J" + Fffd + "B,BB\n", ""},
        {{"city", "-f", "sample.dat", "--json", "--all", "PA", "MOUNT"}, "", 0,
         "{\"zip\":\"10003\",\"city\":\"MOUNT PLEASANT MLS\",\"state\":\"PA\"}\n"
         "{\"zip\":\"10004\",\"city\":\"MOUNT PLEASANT MLS\",\"state\":\"PA\"}\n",
         ""},
        {{"zip", "-f", "sample.dat", "--header", "00501"}, "", 0, "zip,city,state\n00501,HOLTSVILLE,NY\n", ""},
        {{"zip", "-f", "sample.dat", "--header", "-"}, "", 0, "zip,city,state\n", ""},
        {{"zip", "-f", "sample.dat", "--header", "00504"}, "", 1, "zip,city,state\n",
         "keru: 00504: no such ZIP code\n"},
        {{"city", "-f", "sample.dat", "NY", "HOL", "--header"}, "", 0, "zip,city,state\n00501,HOLTSVILLE,NY\n", ""},
        {{"city", "-f", "sample.dat", "--header", "-"}, "NY A\n", 0, "zip,city,state\n00000,ALPHA,NY\n", ""},
        // No header when there is no file to answer from.
        {{"zip", "-f", "missing.dat", "--header", "00501"}, "", 1, "",
         "keru: missing.dat: No such file or directory\n"},
    });
}

TEST_F(Scripts, KeptMissesKeepOutputLineForLineWithInput) {
    // Seven lines: a hit, a blank, an unknown code, a word, a ZIP+4, an escape sequence, and a hit
    // whose line has no line feed at its end. Each must yield one row when misses are kept.
    const std::string zips = "00501\n\n00504\nabc\n00501-1234\n9\x1b[J\n00000";
    // Seven lines again. State and city may be parted by a space or a comma, and a line of nothing
    // but spaces counts as blank.
    const std::string cities = "NY AL\n\nNY ZZ\nZZ A\nNYC A\nCO,Canon\n  \n";
    check({
        {{"zip", "-f", "sample.dat", "--keep-misses", "-"}, zips, 1,
         "00501,HOLTSVILLE,NY\n,,\n00504,,\nabc,,\n00501,HOLTSVILLE,NY\n9" + Fffd + "[J,,\n00000,ALPHA,NY\n",
         "keru: 00504: no such ZIP code\nkeru: abc: not a five-digit ZIP code\n"
         "keru: 9\\x1b[J: not a five-digit ZIP code\n"},
        {{"zip", "-f", "sample.dat", "--keep-misses", "--json", "-"}, zips, 1,
         "{\"zip\":\"00501\",\"city\":\"HOLTSVILLE\",\"state\":\"NY\"}\n"
         "{\"found\":false}\n"
         "{\"zip\":\"00504\",\"found\":false}\n"
         "{\"zip\":\"abc\",\"found\":false}\n"
         "{\"zip\":\"00501\",\"city\":\"HOLTSVILLE\",\"state\":\"NY\"}\n"
         "{\"zip\":\"9\\u001b[J\",\"found\":false}\n"
         "{\"zip\":\"00000\",\"city\":\"ALPHA\",\"state\":\"NY\"}\n",
         "keru: 00504: no such ZIP code\nkeru: abc: not a five-digit ZIP code\n"
         "keru: 9\\x1b[J: not a five-digit ZIP code\n"},
        {{"zip", "-f", "sample.dat", "--keep-misses", "00504", "00501", "O\"1"}, "", 1,
         "00504,,\n00501,HOLTSVILLE,NY\n\"O\"\"1\",,\n",
         "keru: 00504: no such ZIP code\nkeru: O\"1: not a five-digit ZIP code\n"},
        {{"city", "-f", "sample.dat", "--keep-misses", "-"}, cities, 1,
         "00000,ALPHA,NY\n,,\n,ZZ,NY\n,A,ZZ\n,A,NYC\n81213,CANON CITY,CO\n,,\n",
         "keru: NY ZZ: no such city\nkeru: no such state: ZZ\nkeru: NYC A: a state is two letters\n"},
        {{"city", "-f", "sample.dat", "--keep-misses", "--json", "-"}, cities, 1,
         "{\"zip\":\"00000\",\"city\":\"ALPHA\",\"state\":\"NY\"}\n"
         "{\"found\":false}\n"
         "{\"city\":\"ZZ\",\"state\":\"NY\",\"found\":false}\n"
         "{\"city\":\"A\",\"state\":\"ZZ\",\"found\":false}\n"
         "{\"city\":\"A\",\"state\":\"NYC\",\"found\":false}\n"
         "{\"zip\":\"81213\",\"city\":\"CANON CITY\",\"state\":\"CO\"}\n"
         "{\"found\":false}\n",
         "keru: NY ZZ: no such city\nkeru: no such state: ZZ\nkeru: NYC A: a state is two letters\n"},
        {{"city", "-f", "sample.dat", "--keep-misses", "NY", "ZZ"}, "", 1, ",ZZ,NY\n", "keru: NY ZZ: no such city\n"},
        // Without --keep-misses a miss and a blank line give nothing, as before.
        {{"zip", "-f", "sample.dat", "-"}, zips, 1, "00501,HOLTSVILLE,NY\n00501,HOLTSVILLE,NY\n00000,ALPHA,NY\n",
         "keru: 00504: no such ZIP code\nkeru: abc: not a five-digit ZIP code\n"
         "keru: 9\\x1b[J: not a five-digit ZIP code\n"},
    });
}

// Spaces and a carriage return round an input line are dropped, but a space inside an argument is
// refused. The hyphen has one place: 0050-11234 has nine digits and still fails. A well-formed
// code that is not in the file gets the other message, with all that was typed and not just the
// five digits.
TEST_F(Scripts, ZipPlusFourIsLookedUpByItsFirstFiveDigits) {
    check({
        {{"zip", "-f", "sample.dat", "00501-0001", "005019999", "81212-1234", "99999-9999"}, "", 0,
         "00501,HOLTSVILLE,NY\n00501,HOLTSVILLE,NY\n81212,CA\xC3\x91ON CITY,CO\n99999,OMEGA,AK\n", ""},
        {{"zip", "-f", "sample.dat", "-"}, "00502-1234\r\n  005031234  \n", 0, "00502,HOLTSVILLE,NY\n00503,ALPHA,NY\n",
         ""},
        {{"zip", "-f", "sample.dat", "00504-1234"}, "", 1, "", "keru: 00504-1234: no such ZIP code\n"},
        {{"zip", "-f", "sample.dat", "00501-123", "0050112345", "00501 1234", "00501-12345", "0050-11234"}, "", 1,
         "",
         "keru: 00501-123: not a five-digit ZIP code\nkeru: 0050112345: not a five-digit ZIP code\n"
         "keru: 00501 1234: not a five-digit ZIP code\nkeru: 00501-12345: not a five-digit ZIP code\n"
         "keru: 0050-11234: not a five-digit ZIP code\n"},
    });
}

TEST_F(Scripts, PrefixListsEveryZipCodeThatBeginsSoInOrder) {
    // The rows 00000 to 00505. The first, "00000,ALPHA,NY" with its line feed, is 15 characters
    // long, so substr(15) leaves the rows from 00501 on, which prefixes 005 and 0050 share.
    const std::string under506 = "00000,ALPHA,NY\n00501,HOLTSVILLE,NY\n00502,HOLTSVILLE,NY\n00503,ALPHA,NY\n"
                                 "00505,HOLTSVILLE,NY\n";
    // Two messages tell a valid prefix without rows from text that is no prefix, and a ZIP+4 is
    // the latter here although a plain lookup takes it. A prefix may give many rows, so
    // --keep-misses adds a row for an empty answer but cannot keep output level with input; the
    // case below uses 2 because only 20001 begins so.
    check({
        {{"zip", "-f", "sample.dat", "--prefix", "0"}, "", 0, under506, ""},
        {{"zip", "-f", "sample.dat", "--prefix", "00"}, "", 0, under506, ""},
        {{"zip", "-f", "sample.dat", "--prefix", "005"}, "", 0, under506.substr(15), ""},
        {{"zip", "-f", "sample.dat", "--prefix", "0050"}, "", 0, under506.substr(15), ""},
        {{"zip", "-f", "sample.dat", "--prefix", "00505"}, "", 0, "00505,HOLTSVILLE,NY\n", ""},
        // One zip range record holds 10003 and 10004: a prefix takes part of it.
        {{"zip", "-f", "sample.dat", "--prefix", "1"}, "", 0,
         "10001,EXACTLY EIGHTEEN C,CA\n10002,WHITE RIVER JCT,VT\n10003,MOUNT PLEASANT MLS,PA\n"
         "10004,MOUNT PLEASANT MLS,PA\n",
         ""},
        {{"zip", "-f", "sample.dat", "--prefix", "10004"}, "", 0, "10004,MOUNT PLEASANT MLS,PA\n", ""},
        {{"zip", "-f", "sample.dat", "--prefix", "--json", "8121"}, "", 0,
         "{\"zip\":\"81212\",\"city\":\"CA\xC3\x91ON CITY\",\"state\":\"CO\"}\n"
         "{\"zip\":\"81213\",\"city\":\"CANON CITY\",\"state\":\"CO\"}\n",
         ""},
        {{"zip", "-f", "sample.dat", "--prefix", "9", "3", "00504"}, "", 1, "99999,OMEGA,AK\n",
         "keru: 3: no ZIP code begins so\nkeru: 00504: no ZIP code begins so\n"},
        {{"zip", "-f", "sample.dat", "--prefix", "--keep-misses", "-"}, "3\n2\n", 1, "3,,\n20001,\"COMMA, TOWN\",DC\n",
         "keru: 3: no ZIP code begins so\n"},
        {{"zip", "-f", "sample.dat", "--prefix", "", "123456", "1a", "00501-1234"}, "", 1, "",
         "keru: : not a ZIP prefix of one to five digits\nkeru: 123456: not a ZIP prefix of one to five digits\n"
         "keru: 1a: not a ZIP prefix of one to five digits\n"
         "keru: 00501-1234: not a ZIP prefix of one to five digits\n"},
    });
}

TEST_F(Scripts, PrefixOnTheBundledData) {
    // keru runs in dir, so the path to the bundled file has to be one that works from there.
    test::Run run = runKeru({"zip", "-f", BUNDLED_DATA_FILE, "--prefix", "021"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "02108,BOSTON,MA");
    // Every row begins 021, and they ascend.
    std::string last;
    // Each row ends in a line feed, so at moves from the start of one row to the start of the next
    // and stops at the end of the output.
    for (std::size_t at = 0; at < run.out.size(); at = run.out.find('\n', at) + 1) {
        std::string zip = run.out.substr(at, 5);
        EXPECT_EQ(zip.substr(0, 3), "021");
        // Comparing text is enough because the codes are all five digits long. The first
        // comparison is with the empty string, which is less than any code, and a repeated code
        // fails because the order is strict.
        EXPECT_LT(last, zip);
        last = zip;
    }
}

// The state is settled before the city, so TX is reported even with an empty city, and it is shown
// in capitals however it was typed. For a state that is present, an empty city is a prefix of
// every name and gives the first city, OMEGA for ak.
TEST_F(Scripts, AStateNotInTheFileIsNamedAsSuch) {
    check({
        {{"city", "-f", "sample.dat", "TX", ""}, "", 1, "", "keru: no such state: TX\n"},
        {{"city", "-f", "sample.dat", "tx", "HOL"}, "", 1, "", "keru: no such state: TX\n"},
        {{"city", "-f", "sample.dat", "--all", "ZZ", "A"}, "", 1, "", "keru: no such state: ZZ\n"},
        // A state that is there, a city that is not.
        {{"city", "-f", "sample.dat", "AK", "HOL"}, "", 1, "", "keru: AK HOL: no such city\n"},
        {{"city", "-f", "sample.dat", "ak", ""}, "", 0, "99999,OMEGA,AK\n", ""},
    });
}

// Without --all another spelling is tried only when the typed one finds nothing: SAINT P stops at
// SAINT PAUL, but SAINT PAUL P has no match as typed and goes on to ST PAUL PARK. With --all the
// spellings are pooled, and rows follow the cities' order by name, so 55105 comes before 55102.
// MOUNTAINS is a word of its own and not MOUNT with more letters, so it does not find MT VERNON.
TEST_F(Scripts, CityForgivesSpellingsBothWaysAndAccents) {
    check({
        // As typed first: the form's own answer stands when there is one.
        {{"city", "-f", "spellings.dat", "MN", "SAINT P"}, "", 0, "55101,SAINT PAUL,MN\n", ""},
        {{"city", "-f", "spellings.dat", "MN", "ST PAUL P"}, "", 0, "55102,ST PAUL PARK,MN\n", ""},
        // Otherwise another spelling.
        {{"city", "-f", "spellings.dat", "MN", "SAINT PAUL P"}, "", 0, "55102,ST PAUL PARK,MN\n", ""},
        {{"city", "-f", "spellings.dat", "MN", "saint paul park"}, "", 0, "55102,ST PAUL PARK,MN\n", ""},
        {{"city", "-f", "spellings.dat", "NY", "MT K"}, "", 0, "10549,MOUNT KISCO,NY\n", ""},
        {{"city", "-f", "spellings.dat", "NY", "Mount V"}, "", 0, "10550,MT VERNON,NY\n", ""},
        {{"city", "-f", "spellings.dat", "NY", "FT H"}, "", 0, "12069,FORT HUNTER,NY\n", ""},
        {{"city", "-f", "spellings.dat", "NY", "FORT J"}, "", 0, "12070,FT JOHNSON,NY\n", ""},
        {{"city", "-f", "spellings.dat", "NY", "JACKSON HTS"}, "", 0, "11372,JACKSON HEIGHTS,NY\n", ""},
        {{"city", "-f", "spellings.dat", "NY", "RICHMOND HEIGHTS"}, "", 0, "11373,RICHMOND HTS,NY\n", ""},
        {{"city", "-f", "spellings.dat", "NY", "N SAL"}, "", 0, "10560,NORTH SALEM,NY\n", ""},
        {{"city", "-f", "spellings.dat", "NY", "NORTH BABYLON"}, "", 0, "10561,N BABYLON,NY\n", ""},
        {{"city", "-f", "spellings.dat", "VT", "ESSEX JCT"}, "", 0, "05002,ESSEX JUNCTION,VT\n", ""},
        {{"city", "-f", "spellings.dat", "VT", "WHITE RIVER JUNC"}, "", 0, "05001,WHITE RIVER JCT,VT\n", ""},
        {{"city", "-f", "spellings.dat", "NM", "PE\xC3\x91" "A B"}, "", 0, "87001,PENA BLANCA,NM\n", ""},
        {{"city", "-f", "spellings.dat", "NM", "pe\xC3\xB1" "a b"}, "", 0, "87001,PENA BLANCA,NM\n", ""},
        {{"city", "-f", "spellings.dat", "NM", "PENAS"}, "", 0, "87002,PE\xC3\x91" "ASCO,NM\n", ""},
        {{"city", "-f", "spellings.dat", "NM", "Espanola"}, "", 0, "87003,ESPA\xC3\x91OLA,NM\n", ""},
        // With --all every spelling, cities in file order.
        {{"city", "-f", "spellings.dat", "--all", "MN", "SAINT P"}, "", 0,
         "55101,SAINT PAUL,MN\n55105,SAINT PAUL,MN\n55102,ST PAUL PARK,MN\n", ""},
        {{"city", "-f", "spellings.dat", "--all", "MN", "ST"}, "", 0,
         "55101,SAINT PAUL,MN\n55105,SAINT PAUL,MN\n55104,SAINTE MARIE,MN\n55102,ST PAUL PARK,MN\n55103,STACY,MN\n",
         ""},
        // SAINT stands for ST as a word, not for every name that begins ST.
        {{"city", "-f", "spellings.dat", "--all", "MN", "SAINT"}, "", 0,
         "55101,SAINT PAUL,MN\n55105,SAINT PAUL,MN\n55104,SAINTE MARIE,MN\n55102,ST PAUL PARK,MN\n", ""},
        {{"city", "-f", "spellings.dat", "--all", "NM", "PE\xC3\x91" "A"}, "", 0,
         "87001,PENA BLANCA,NM\n87002,PE\xC3\x91" "ASCO,NM\n", ""},
        {{"city", "-f", "spellings.dat", "-"}, "NY MT VERNON\nMN,ST PAUL PAR\nNY MOUNTAINS\n", 1,
         "10550,MT VERNON,NY\n55102,ST PAUL PARK,MN\n", "keru: NY MOUNTAINS: no such city\n"},
        {{"city", "-f", "spellings.dat", "NY", "SAINT"}, "", 1, "", "keru: NY SAINT: no such city\n"},
    });
}

// Code page 437 has no Á, Í, Ó or Ú, so a name with one is stored with the
// small letter (RíO GRANDE); typed in capitals, as Spanish writes RÍO, the
// query still finds it, and the unaccented name too, as the small letter
// does. A character with no small letter in code page 437 is still refused.
TEST_F(Scripts, CityFindsNamesWhoseAccentedCapitalsCodePage437Lacks) {
    // Rio Piedras stands beside Río Grande so that one typed Í has to reach both a stored í and a
    // plain I. Añasco is the contrast: Ñ exists in code page 437, so that name is stored with its
    // capital.
    havrel::fixture::writeFile(dir + "/capitals.csv",
                               "zip,city,state\n00745,R\xC3\xADo Grande,PR\n00926,Rio Piedras,PR\n"
                               "00610,A\xC3\xB1" "asco,PR\n");
    // Checked first, because without capitals.dat every case below would fail for the same
    // uninteresting reason.
    ASSERT_EQ(runKeru({"build", "capitals.csv", "-o", "capitals.dat"}, dir).status, 0);
    // The small í among capitals is the expected output, since names are printed as they are
    // stored.
    const std::string rioGrande = "00745,R\xC3\xADO GRANDE,PR\n";
    check({
        {{"city", "-f", "capitals.dat", "PR", "R\xC3\x8DO G"}, "", 0, rioGrande, ""},          // RÍO G
        {{"city", "-f", "capitals.dat", "PR", "r\xC3\xADo g"}, "", 0, rioGrande, ""},          // río g
        {{"city", "-f", "capitals.dat", "PR", "R\xC3\x8DO P"}, "", 0, "00926,RIO PIEDRAS,PR\n", ""},
        {{"city", "-f", "capitals.dat", "PR", "\xC3\x81\xC3\x91" "ASCO"}, "", 0, "00610,A\xC3\x91" "ASCO,PR\n", ""},
        {{"city", "-f", "capitals.dat", "-"}, "PR,R\xC3\x8DO G\n", 0, rioGrande, ""},
        {{"city", "-f", "capitals.dat", "PR", "\xC3\x97"}, "", 1, "",                             // ×
         "keru: PR \xC3\x97: character U+00D7 is not a printable code page 437 character\n"},
    });
}

// Misuse has a status of its own, 2, apart from the 1 of a miss. The pair --json and --header is
// tried in both orders, as the clash must not depend on which comes first. --prefix is known to
// zip but not to city, and --json to both of them but not to dump.
TEST_F(Scripts, OptionsThatDoNotGoTogetherOrDoNotBelong) {
    struct Case {
        std::vector<std::string> args;
        const char* err;  // its first line
    } misuses[] = {
        {{"zip", "-f", "sample.dat", "--json", "--header", "00501"}, "keru: --header is for CSV, not --json"},
        {{"city", "-f", "sample.dat", "--header", "--json", "NY", "A"}, "keru: --header is for CSV, not --json"},
        {{"city", "-f", "sample.dat", "--prefix", "NY", "A"}, "keru: unknown option --prefix"},
        {{"dump", "--json", "sample.dat"}, "keru: unknown option --json"},
    };
    for (const Case& c : misuses) {
        test::Run run = runKeru(c.args, dir);
        EXPECT_EQ(run.status, 2) << c.err;
        // Only the first line is compared, so text after it can change without breaking the test.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
        // Nothing may reach standard output, not even the header, or a script could take it for an
        // answer.
        EXPECT_EQ(run.out, "") << c.err;
    }
}

}  // namespace
}  // namespace keru
