// The keru command line: each command run as a user would, on the sample.
#include <gtest/gtest.h>

#include "run_keru.h"
#include "sample.h"

namespace keru {
namespace {

using test::runKeru;

// Holds one temporary directory with sample.csv and the sample.dat built from it, shared by all
// the tests below. A test that needs another file writes it under a name of its own; changing
// sample.dat would make the others depend on the order they run in.
class Cli : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The sample is built by keru itself, so a
    // broken build command shows up here first, with its error text, rather than as a row of
    // failed queries.
    static void SetUpTestSuite() {
        dir = havrel::fixture::makeTempDir();
        havrel::fixture::writeFile(dir + "/sample.csv", test::SampleCsv);
        test::Run built = runKeru({"build", "sample.csv", "-o", "sample.dat"}, dir);
        ASSERT_EQ(built.status, 0) << built.err;
    }
    // Runs once after the last test, so files left by one test stay in the directory while the
    // others run.
    static void TearDownTestSuite() { havrel::fixture::removeTree(dir); }
    // Static because the suite's set-up and tear-down are static functions and have no test
    // object; each test gets an object of its own but sees the same path.
    static std::string dir;
};
std::string Cli::dir;

TEST_F(Cli, BuildWritesTheSampleBytesQuietlyAndReportsShortenedNamesOnRequest) {
    // Compares the file built in the suite's set-up byte for byte. The build with a report below
    // writes to report.dat, which leaves this one as it was.
    EXPECT_EQ(test::readFile(dir + "/sample.dat"), test::sampleDataFile());
    test::Run report = runKeru({"build", "--report", "sample.csv", "-o", "report.dat"}, dir);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out,
              "PA MOUNT PLEASANT MILLS -> MOUNT PLEASANT MLS (merged)\n"
              "VT WHITE RIVER JUNCTION -> WHITE RIVER JCT\n"
              "2 names shortened, 1 of them merged with another; report.dat: 13 ZIP codes, 11 zip ranges, 9 cities\n");
}

TEST_F(Cli, BuildWithBadRowsReportsThemAndLeavesTheOutputAlone) {
    havrel::fixture::writeFile(dir + "/bad.csv", "zip,city,state\n123,A,NY\n00501,B,NY\n00502,,N\n");
    havrel::fixture::writeFile(dir + "/kept.dat", "old");
    test::Run run = runKeru({"build", "bad.csv", "-o", "kept.dat"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "bad.csv:2: ZIP code \"123\" is not five digits\n"
              "bad.csv:4: empty city name\n"
              "bad.csv:4: state \"N\" is not two letters\n"
              "keru: 3 fault(s) in bad.csv; nothing written\n");
    EXPECT_EQ(test::readFile(dir + "/kept.dat"), "old");

    // Past 100 faults the rest are counted, not listed; nothing is written
    // all the same. At 100 all are listed.
    for (int bad : {100, 101, 5000}) {
        std::string many = "zip,city,state\n", listed;
        for (int k = 0; k < bad; ++k) {
            many += "x" + std::to_string(k) + ",A,NY\n";
            if (k < 100)
                listed += "many.csv:" + std::to_string(k + 2) + ": ZIP code \"x" + std::to_string(k) + "\" is not five digits\n";
        }
        // The good row at the end gives the build something it could write, so the old output must
        // survive because of the faults and not for want of data.
        havrel::fixture::writeFile(dir + "/many.csv", many + "00501,Holtsville,NY\n");
        run = runKeru({"build", "many.csv", "-o", "kept.dat"}, dir);
        EXPECT_EQ(run.status, 1) << bad;
        EXPECT_EQ(run.err, listed +
                               (bad > 100 ? "keru: many.csv: " + std::to_string(bad - 100) + " more fault(s) not listed\n"
                                          : "") +
                               "keru: " + std::to_string(bad) + " fault(s) in many.csv; nothing written\n")
            << bad;
        EXPECT_EQ(test::readFile(dir + "/kept.dat"), "old") << bad;
    }

    // A header alone would make a file with no record, which no lookup can use.
    havrel::fixture::writeFile(dir + "/empty.csv", "zip,city,state\r\n");
    // The header is well formed, so there is no line to blame and the message names only the file.
    // The status is 1, as for bad rows, not the 2 given for a misused command line.
    run = runKeru({"build", "empty.csv", "-o", "kept.dat"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "keru: empty.csv holds no ZIP code; nothing written\n");
    EXPECT_EQ(test::readFile(dir + "/kept.dat"), "old");
}

// A broken file must stop dump as well as check, with the same words and status from both.
TEST_F(Cli, CheckAndDump) {
    test::Run check = runKeru({"check", "sample.dat"}, dir);
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "sample.dat: valid: 11 zip ranges holding 13 ZIP codes, 9 cities\n");
    test::Run dump = runKeru({"dump", "sample.dat"}, dir);
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, test::SampleDump);

    // Breaks a copy in memory and saves it under another name. Records are nine bytes, with three
    // each for start, end and city index, so 9 * 2 + 6 + 2 = 26 is the last digit of record 2's
    // index, the offset the message must name.
    std::string broken = test::sampleDataFile();
    broken[9 * 2 + 6 + 2] = '\x7D';  // zip range record 2's city index, last digit below 126
    havrel::fixture::writeFile(dir + "/broken.dat", broken);
    for (const char* command : {"check", "dump"}) {
        test::Run run = runKeru({command, "broken.dat"}, dir);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err,
                  "broken.dat: zip range record 2 city index: byte 125 at offset 26 is not a code digit (126 to 172)\n"
                  "keru: broken.dat: 1 fault(s)\n")
            << command;
    }
}

// Without --all a city query gives one row, the first in name order and not the lowest ZIP code:
// CO CA finds CANON CITY with 81213 ahead of the Ñ spelling with 81212, as N sorts below the bytes
// of Ñ. With --all the rows go by name, then ZIP code, so ALPHA's 00503 precedes HOLTSVILLE's
// 00501. Letter case does not matter, and a full name finds its shortened form.
TEST_F(Cli, QueriesAnswerOrNameWhatTheyDidNotFind) {
    struct Case {
        std::vector<std::string> args;
        // Fed to keru's standard input, which it reads when the argument is a lone dash. Blank
        // lines are skipped, and spaces and a carriage return around a ZIP code are dropped.
        std::string input;
        // One failed query makes it 1, but the queries after it are still answered: 00505 is found
        // although 00504 before it was not.
        int status;
        // Answers in the order asked, as CSV: a name with a comma in it is put in quotes.
        std::string out;
        std::string err;
    } cases[] = {
        {{"zip", "-f", "sample.dat", "00501", "00000", "99999", "10004"}, "", 0,
         "00501,HOLTSVILLE,NY\n00000,ALPHA,NY\n99999,OMEGA,AK\n10004,MOUNT PLEASANT MLS,PA\n", ""},
        {{"zip", "-f", "sample.dat", "00504", "00505", "1234", "O0501"}, "", 1, "00505,HOLTSVILLE,NY\n",
         "keru: 00504: no such ZIP code\nkeru: 1234: not a five-digit ZIP code\n"
         "keru: O0501: not a five-digit ZIP code\n"},
        {{"zip", "-f", "sample.dat", "-"}, "00502\r\n\n  81212  \n99998\n", 1, "00502,HOLTSVILLE,NY\n81212,CA\xC3\x91ON CITY,CO\n",
         "keru: 99998: no such ZIP code\n"},
        {{"zip", "-f", "sample.dat", "20001"}, "", 0, "20001,\"COMMA, TOWN\",DC\n", ""},
        {{"city", "-f", "sample.dat", "ny", "hol"}, "", 0, "00501,HOLTSVILLE,NY\n", ""},
        {{"city", "-f", "sample.dat", "CO", "CA"}, "", 0, "81213,CANON CITY,CO\n", ""},
        {{"city", "-f", "sample.dat", "CO", "ca\xC3\xB1"}, "", 0, "81212,CA\xC3\x91ON CITY,CO\n", ""},
        {{"city", "-f", "sample.dat", "VT", "White River Junction"}, "", 0, "10002,WHITE RIVER JCT,VT\n", ""},
        {{"city", "-f", "sample.dat", "--all", "NY", ""}, "", 0,
         "00000,ALPHA,NY\n00503,ALPHA,NY\n00501,HOLTSVILLE,NY\n00502,HOLTSVILLE,NY\n00505,HOLTSVILLE,NY\n", ""},
        {{"city", "-f", "sample.dat", "--all", "PA", "MOUNT"}, "", 0,
         "10003,MOUNT PLEASANT MLS,PA\n10004,MOUNT PLEASANT MLS,PA\n", ""},
        {{"city", "-f", "sample.dat", "-"}, "NY AL\nCO,Canon\nNY ZZ\nTX\n", 1, "00000,ALPHA,NY\n81213,CANON CITY,CO\n",
         "keru: NY ZZ: no such city\nkeru: no such state: TX\n"},
        {{"city", "-f", "sample.dat", "NYC", "A"}, "", 1, "", "keru: NYC A: a state is two letters\n"},
        {{"zip", "-f", "missing.dat", "00501"}, "", 1, "", "keru: missing.dat: No such file or directory\n"},
        {{"zip", "-f", "--help", "00501"}, "", 1, "", "keru: --help: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir, c.input);
        // The command and its last argument are enough to tell most cases apart in a failure
        // message.
        std::string shown = c.args[0] + " " + c.args.back();
        EXPECT_EQ(run.status, c.status) << shown;
        EXPECT_EQ(run.out, c.out) << shown;
        EXPECT_EQ(run.err, c.err) << shown;
    }
}

TEST_F(Cli, HelpVersionAndMisuse) {
    test::Run version = runKeru({"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "keru 1.0.0\n");

    test::Run help = runKeru({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"build", "check", "dump", "zip", "city", "diff"}) {
        // The space after the command's name keeps a longer word that starts the same way from
        // passing for it.
        EXPECT_NE(help.out.find(std::string("keru ") + command + " "), std::string::npos) << command;
        test::Run own = runKeru({command, "--help"}, dir);
        EXPECT_EQ(own.status, 0) << command;
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the help begins with the usage line.
        EXPECT_EQ(own.out.rfind(std::string("usage: keru ") + command, 0), 0u) << own.out;
    }
    // --help after an option's value still asks for help.
    for (std::vector<std::string> args : {std::vector<std::string>{"zip", "-f", "sample.dat", "--help"},
                                          std::vector<std::string>{"near", "--limit", "3", "-h"}}) {
        // The 3 is taken as the value of --limit, so -h after it is read as an option again. Help
        // is given with status 0 even though near lacks its other arguments.
        test::Run own = runKeru(args, dir);
        EXPECT_EQ(own.status, 0) << args[0];
        EXPECT_EQ(own.out.rfind("usage: keru " + args[0], 0), 0u) << own.out;
    }

    // An option takes the next argument even if it looks like an option. In build sample.csv -o
    // --geo x.csv the output is named --geo, which leaves sample.csv and x.csv as two lists, hence
    // the complaint about one ZIP list. A near miss such as zpi gets a suggestion, while x is too
    // far from any command.
    struct Case {
        std::vector<std::string> args;
        const char* err;  // its first line
    } misuses[] = {
        {{}, "usage: keru COMMAND [ARGS]"},
        {{"frobnicate"}, "keru: unknown command frobnicate"},
        {{"zpi", "90210"}, "keru: unknown command zpi; did you mean zip?"},
        {{"nearst"}, "keru: unknown command nearst; did you mean nearest?"},
        {{"DUMP"}, "keru: unknown command DUMP; did you mean dump?"},
        {{"x"}, "keru: unknown command x"},
        {{"-x"}, "keru: unknown option -x"},
        {{"--verbose", "zip", "90210"}, "keru: unknown option --verbose"},
        {{"build", "sample.csv"}, "keru: build needs -o OUT.dat"},
        {{"build", "sample.csv", "-o"}, "keru: -o needs a file name"},
        // An option's value is the next argument, whatever it reads: here
        // not a request for help.
        {{"build", "-o", "--help"}, "keru: build takes one ZIP list"},
        {{"build", "sample.csv", "-o", "--geo", "x.csv"}, "keru: build takes one ZIP list"},
        {{"zip", "-f", "--help"}, "keru: zip needs a ZIP code, or - to read them"},
        {{"city", "-f", "-h"}, "keru: city needs STATE and PREFIX, or - to read them"},
        {{"near", "--limit", "--help", "90210", "5"}, "keru: --limit needs a whole number from 1 to 9999999"},
        {{"build", "a.csv", "b.csv", "-o", "x.dat"}, "keru: build takes one ZIP list"},
        {{"check"}, "keru: expected one data file"},
        {{"dump", "--all", "sample.dat"}, "keru: unknown option --all"},
        {{"zip", "-f", "sample.dat"}, "keru: zip needs a ZIP code, or - to read them"},
        {{"city", "-f", "sample.dat", "NY"}, "keru: city needs STATE and PREFIX, or - to read them"},
        // An empty file name (an unset variable) is no name: not the file
        // keru would look for, nor a build without keru.geo.
        {{"zip", "-f", "", "90210"}, "keru: -f needs a file name"},
        {{"city", "-f", "", "NY", "NEW"}, "keru: -f needs a file name"},
        {{"build", "sample.csv", "-o", ""}, "keru: -o needs a file name"},
        {{"build", "sample.csv", "--geo", "", "-o", "x.dat"}, "keru: --geo needs a file name"},
        {{"distance", "-f", "", "90210", "10001"}, "keru: -f needs a value"},
        {{"near", "--geo", "", "90210", "1"}, "keru: --geo needs a value"},
        {{"nearest", "-f", "sample.dat", "--geo", "", "34,-118"}, "keru: --geo needs a value"},
        {{"--list-states", "-f", ""}, "keru: usage: keru --list-states [-f FILE]"},
    };
    for (const Case& c : misuses) {
        test::Run run = runKeru(c.args, dir);
        // Status 2 marks a command line that can't be carried out as written; a query that finds
        // nothing, or a file that can't be opened, gives 1.
        EXPECT_EQ(run.status, 2) << c.err;
        // Only the first line is compared, so the text after it can change freely. If there is no
        // line feed, find gives npos and substr keeps the whole text.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
        EXPECT_EQ(run.out, "") << c.err;
    }
}

}  // namespace
}  // namespace keru
