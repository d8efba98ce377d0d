// keru as a new user meets it: a standard output that cannot be written, a
// pipe closed early, the exit statuses of a bad command line, file names and
// input bytes repeated safely, and the forgiving forms of a query.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "run_keru.h"

namespace keru {
namespace {

using test::runKeru;

struct Shell {
    int status;
    std::string err;
};

// Runs a shell line with $K the keru binary and $D the bundled data file,
// standard error captured.
Shell shell(const std::string& line) {
    std::string dir = havrel::fixture::makeTempDir();
    std::string script = "K='" KERU_BINARY "'; D='" BUNDLED_DATA_FILE "'; G='" BUNDLED_GEO_FILE "'; " + line;
    std::string command = "sh -c '" ;
    for (char c : script) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "' 2>" + dir + "/err";
    int raw = std::system(command.c_str());
    Shell result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readFile(dir + "/err")};
    havrel::fixture::removeTree(dir);
    return result;
}

TEST(OutputErrors, EveryCommandFailsWithAWriteErrorWhenStandardOutputIsFullOrClosed) {
    const std::vector<std::string> commands = {
        "zip -f \"$D\" 90210",     "zip -f \"$D\" --prefix 0", "dump \"$D\"",       "dump \"$G\"",
        "check \"$D\"",            "check \"$G\"",             "near -f \"$D\" 90210 1",
        "distance -f \"$D\" 90210 10001", "nearest -f \"$D\" 34,-118", "--help", "zip --help",
        "--version",               "--list-states -f \"$D\"",  "city -f \"$D\" NY NEW",
        "diff \"$D\" \"$D\"",
    };
    for (const std::string& command : commands) {
        for (const auto& [redirect, why] : {std::pair{">/dev/full", "No space left on device"},
                                            std::pair{">&-", "Bad file descriptor"}}) {
            Shell run = shell("\"$K\" " + command + " " + redirect);
            // diff's 1 says the lists differ: trouble is 2 there.
            EXPECT_EQ(run.status, command.rfind("diff", 0) == 0 ? 2 : 1) << command << " " << redirect;
            EXPECT_EQ(run.err, std::string("keru: write error: ") + why + "\n") << command << " " << redirect;
        }
    }
}

// A batch read in several pieces writes before each read; the failure is
// still said once.
TEST(OutputErrors, ABatchSaysTheWriteErrorOnce) {
    for (std::string command : {"zip -f \"$D\" -", "near -f \"$D\" -", "distance -f \"$D\" -"}) {
        std::string pair = command[0] == 'z' ? "90210" : "90210 10001";
        Shell run = shell("(echo " + pair + "; sleep 0.2; echo " + pair + "; sleep 0.2; echo " + pair + ") | \"$K\" " +
                          command + " >/dev/full");
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err, "keru: write error: No space left on device\n") << command;
    }
}

// An endless input (a producer that never stops) ends the batch once its
// answers cannot be written, rather than being read for ever; a standard
// input that cannot be read (a directory) is said and is no success.
TEST(OutputErrors, ABatchEndsWhenItsOutputFailsOrItsInputCannotBeRead) {
    for (std::string command : {"zip -f \"$D\" -", "city -f \"$D\" -", "distance -f \"$D\" -",
                                "near -f \"$D\" -", "nearest -f \"$D\" -"}) {
        const std::string line = command[0] == 'z'   ? "90210"
                                 : command[0] == 'c' ? "NY NEW"
                                 : command[1] == 'i' ? "90210 10001"
                                 : command == "near -f \"$D\" -" ? "90210 1"
                                                                 : "34,-118";
        for (const char* redirect : {">/dev/full", ">&-"}) {
            // In blocks of 1,000 bytes, so that reads end inside lines.
            Shell run = shell("yes '" + line + "' | dd bs=1000 iflag=fullblock status=none | timeout 10 \"$K\" " +
                              command + " " + redirect);
            EXPECT_EQ(run.status, 1) << command << " " << redirect;  // 124 when killed
            EXPECT_EQ(run.err.substr(0, 18), "keru: write error:") << command << run.err;
            // and nothing after it: the part of a line that had arrived when
            // the batch stopped is no line to answer or to refuse.
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << command << " " << redirect << ": " << run.err;
        }
        for (const auto& [redirect, why] : {std::pair{"</", "Is a directory"}, std::pair{"<&-", "Bad file descriptor"}}) {
            Shell unread = shell("\"$K\" " + command + " " + redirect);
            EXPECT_EQ(unread.status, 1) << command << " " << redirect;
            EXPECT_EQ(unread.err, std::string("keru: standard input: ") + why + "\n") << command << " " << redirect;
        }
    }
}

// A file size limit (ulimit -f) makes a write fail with EFBIG: said as any
// failed write, and build leaves no temporary file behind.
TEST(OutputErrors, AWritePastTheFileSizeLimitIsAFailedWrite) {
    std::string dir = havrel::fixture::makeTempDir();
    Shell dump = shell("cd '" + dir + "' && ulimit -f 8 && \"$K\" dump \"$D\" >rows.csv");
    EXPECT_EQ(dump.status, 1);
    EXPECT_EQ(dump.err, "keru: write error: File too large\n");
    Shell build = shell("cd '" + dir + "' && \"$K\" dump \"$D\" >list.csv && ulimit -f 8 && "
                        "\"$K\" build list.csv -o out.dat && echo built");
    EXPECT_EQ(build.status, 1);
    EXPECT_EQ(build.err, "keru: cannot write out.dat: File too large; nothing written\n");
    EXPECT_EQ(std::system(("test \"$(ls -A '" + dir + "')\" = \"$(printf 'list.csv\\nrows.csv')\"").c_str()), 0)
        << "a temporary file is left";
    havrel::fixture::removeTree(dir);
}

TEST(OutputErrors, AReaderThatStopsEarlyEndsKeruQuietlyEvenWhenPipeSignalsWereIgnored) {
    for (std::string command : {"dump \"$D\"", "zip -f \"$D\" --prefix 0"}) {
        Shell run = shell("trap '' PIPE; \"$K\" " + command + " | head -1 >/dev/null");
        EXPECT_EQ(run.err, "") << command;
    }
}

}  // namespace
}  // namespace keru

namespace keru {
namespace {

// File names and input bytes come back escaped, in keru.geo's commands as in
// the rest of keru.
TEST(OutputErrors, GeoFileNamesAndBytesAreEscapedInEveryMessage) {
    std::string dir = havrel::fixture::makeTempDir();
    const std::string hostile = "a\x1b]0;x\x07.geo";
    havrel::fixture::writeFile(dir + "/" + hostile, test::readFile(BUNDLED_GEO_FILE));
    test::Run check = runKeru({"check", hostile}, dir);
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out.substr(0, 24), "a\\x1b]0;x\\x07.geo: valid") << check.out;

    // A damaged keru.geo: its faults are named with the escaped name.
    std::string bytes = test::readFile(BUNDLED_GEO_FILE);
    bytes[bytes.size() / 2] ^= 0x55;
    havrel::fixture::writeFile(dir + "/" + hostile, bytes);
    for (const char* command : {"check", "dump"}) {
        test::Run run = runKeru({command, hostile}, dir);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << command << run.err;
        EXPECT_NE(run.err.find("a\\x1b]0;x\\x07.geo: "), std::string::npos) << command << run.err;
    }

    // build --geo: the list's name and a bad ZIP field's bytes.
    havrel::fixture::writeFile(dir + "/list.csv", "zip,city,state\n10001,NEW YORK,NY\n");
    const std::string geoList = "g\x1b[2J.csv";
    havrel::fixture::writeFile(dir + "/" + geoList, "zip,county,latitude,longitude\n\x1b[31m1,,,\n");
    test::Run build = runKeru({"build", "list.csv", "--geo", geoList, "-o", "out.dat"}, dir);
    EXPECT_EQ(build.status, 1);
    EXPECT_EQ(build.err, "g\\x1b[2J.csv:2: ZIP code \"\\x1b[31m1\" is not five digits\n"
                         "g\\x1b[2J.csv: no row for ZIP code 10001 (line 2 of the ZIP list)\n"
                         "keru: 2 fault(s) in g\\x1b[2J.csv; nothing written\n");
    havrel::fixture::removeTree(dir);
}

}  // namespace
}  // namespace keru

namespace keru {
namespace {

TEST(CommandLine, ExtraArgumentsAfterVersionOrHelpAreAUsageError) {
    for (const char* first : {"--version", "--help", "-h"}) {
        test::Run run = runKeru({first, "extra"}, ".");
        EXPECT_EQ(run.status, 2) << first;
        EXPECT_EQ(run.out, "") << first;
        EXPECT_EQ(run.err, std::string("keru: ") + first + " takes no arguments\nTry 'keru --help'.\n") << first;
    }
    EXPECT_EQ(runKeru({"--version"}, ".").status, 0);
}

// A ZIP code with blanks around it is the same query on the command line as
// on standard input.
TEST(CommandLine, BlanksAroundAZipOperandAreDroppedAsOnStandardInput) {
    const std::string data = BUNDLED_DATA_FILE;
    test::Run line = runKeru({"zip", "-f", data, " 90210 ", "\t10001"}, ".");
    EXPECT_EQ(line.status, 0) << line.err;
    EXPECT_EQ(line.out, "90210,BEVERLY HILLS,CA\n10001,NEW YORK,NY\n");
    EXPECT_EQ(runKeru({"zip", "-f", data, "-"}, ".", " 90210 \n\t10001\n").out, line.out);
    test::Run distance = runKeru({"distance", "-f", data, " 90210", "10001 "}, ".");
    EXPECT_EQ(distance.status, 0) << distance.err;
    EXPECT_EQ(distance.out, runKeru({"distance", "-f", data, "90210", "10001"}, ".").out);
    test::Run near = runKeru({"near", "-f", data, "--limit", "1", " 90210 ", " 1 "}, ".");
    EXPECT_EQ(near.status, 0) << near.err;
    EXPECT_EQ(near.out, "90210,0.00\n");
}

}  // namespace
}  // namespace keru

namespace keru {
namespace {

// ST. FT. MT. as people write them stand for the stored ST FT MT; another
// period is kept, so that it still finds nothing.
TEST(CityQueries, APeriodAfterAnAbbreviationEndsItsWord) {
    const std::string data = BUNDLED_DATA_FILE;
    struct Case {
        std::string state, prefix, out;
        int status;
    } cases[] = {
        {"MO", "st. louis", "63101,SAINT LOUIS,MO\n", 0},
        {"MO", "ST.LOUIS", "63101,SAINT LOUIS,MO\n", 0},
        {"TX", "Ft. Worth", "76101,FORT WORTH,TX\n", 0},
        {"MO", "s.t louis", "", 1},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru({"city", "-f", data, c.state, c.prefix}, ".");
        EXPECT_EQ(run.out, c.out) << c.prefix;
        EXPECT_EQ(run.status, c.status) << c.prefix;
    }
}

// A line of keru city - may be CSV, its fields quoted as CSV quotes them.
TEST(CityQueries, BatchLinesMayBeQuotedAsCsv) {
    test::Run run = runKeru({"city", "-f", BUNDLED_DATA_FILE, "--keep-misses", "-"}, ".",
                            "NY,\"NEW Y\"\n\"NY\",\"NEW Y\"\nNY NEW Y\nNY,\"A\"\"B\"\nNY,\"NEW Y\n");
    EXPECT_EQ(run.out, "10001,NEW YORK,NY\n10001,NEW YORK,NY\n10001,NEW YORK,NY\n,\"A\"\"B\",NY\n"
                       ",\"\"\"NEW Y\",NY\n");
    EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace keru

namespace keru {
namespace {

// A directory where a file belongs gets the same plain reason from every
// command, and every message starts with keru:.
TEST(CommandLine, ADirectoryForAFileIsSaidSoByEveryCommand) {
    std::string dir = havrel::fixture::makeTempDir();
    const std::vector<std::vector<std::string>> commands = {
        {"check", "sub"}, {"dump", "sub"}, {"zip", "-f", "sub", "90210"}, {"city", "-f", "sub", "NY", "A"},
        {"diff", "sub", "sub"}, {"build", "sub", "-o", "out.dat"},
    };
    havrel::fixture::writeFile(dir + "/keep", "");
    ASSERT_EQ(std::system(("mkdir '" + dir + "/sub'").c_str()), 0);
    for (const auto& args : commands) {
        test::Run run = runKeru(args, dir);
        EXPECT_NE(run.status, 0) << args[0];
        EXPECT_EQ(run.err.substr(0, 6), "keru: ") << args[0] << run.err;
        EXPECT_NE(run.err.find("sub: Is a directory\n"), std::string::npos) << args[0] << run.err;
    }
    havrel::fixture::removeTree(dir);
}

}  // namespace
}  // namespace keru
