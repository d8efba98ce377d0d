// keru against hostile input: files that are no regular file or longer than
// any data file, ranges that claim every ZIP code, bytes that build cannot
// write, fields without end, control bytes to be echoed, an output that is
// the input, and a build stopped half way.
#include <gtest/gtest.h>
#include <signal.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "build.h"
#include "check.h"
#include "dump.h"
#include "echo.h"
#include "files.h"
#include "run_keru.h"
#include "sample.h"
#include "temporary.h"
#include "zip_list.h"

namespace keru {
namespace {

using havrel::fixture::City;
using havrel::fixture::ZipRange;
using test::runKeru;
using namespace std::string_literals;

// The names in dir that hold "keru-tmp".
std::vector<std::string> temporaryFilesIn(const std::string& dir) {
    // A directory that can't be opened gives an empty list, just like one that holds no such file.
    // Callers compare the result with an empty vector to show that no temporary file is left.
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(dir.c_str())) {
        // The entry belongs to the directory stream and may be overwritten by the next readdir, so
        // the name is copied into a string before the loop goes on.
        while (const dirent* entry = ::readdir(listing))
            if (std::string(entry->d_name).find("keru-tmp") != std::string::npos) names.push_back(entry->d_name);
        ::closedir(listing);
    }
    return names;
}

// Gives each test a fresh directory and a limit of 60 seconds. Tests write their input there and
// pass the same directory to runKeru, so file arguments and expected messages can use bare names
// such as "e.csv" instead of a temporary path.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = havrel::fixture::makeTempDir();
        ::alarm(60);  // a hang fails the test instead of stopping the run
    }
    // The alarm is cancelled first, so that it can't go off while the tree is being removed.
    void TearDown() override {
        ::alarm(0);
        havrel::fixture::removeTree(dir);
    }
    // Returns the path that later stat calls use to see whether the file is still there. The bytes
    // may include NUL, since they travel as a string with a length. This member hides the POSIX
    // function of the same name, so the signal test has to spell that one ::write.
    std::string write(const std::string& name, const std::string& bytes) {
        return havrel::fixture::writeFile(dir + "/" + name, bytes);
    }
    std::string dir;
};

// What dump then build makes of a file, or "" when build refuses the dump.
std::string rebuilt(const std::string& bytes) {
    // An empty result stands for a refusal, whether through a reported problem or because no row
    // came out. A data file is never empty here, so a refused dump also counts as different from
    // the original when the round-trip test compares the two.
    std::vector<std::string> problems;
    std::vector<ZipRow> rows = readZipList("dump.csv", dumpDataFile(bytes), problems);
    if (!problems.empty() || rows.empty()) return "";
    return dataFileBytes(makeTables(rows));
}

// checkRebuildable runs only on bytes in which checkDataFile found nothing, the same order that
// the case loop below keeps.
std::vector<std::string> allFaults(const std::string& bytes) {
    std::vector<std::string> faults = checkDataFile(bytes);
    return faults.empty() ? checkRebuildable(bytes) : faults;
}

// Ties the two checks to the real round trip. Every case must satisfy checkDataFile; then
// checkRebuildable either finds nothing and dump plus build returns the same bytes, or it names
// exactly one fault and the round trip gives other bytes or none. A new rule in build therefore
// needs a matching fault in checkRebuildable, and the reverse.
TEST(RoundTrip, EveryFileThatCheckPassesDumpsAndBuildsBackToItsOwnBytes) {
    // A small sound file that each case alters in one respect. Indices count from 1: ranges 1 and
    // 3 belong to city 1 and range 2 to city 2, so the cities' zip indices, 1 and 2, each point to
    // the first range of their city.
    struct Records {
        std::vector<ZipRange> ranges{{1, 5, 1}, {10, 10, 2}, {20, 30, 1}};
        std::vector<City> cities{{"AA", "ONE", 1}, {"BB", "TWO", 2}};
    };
    auto bytesOf = [](const Records& r) { return havrel::fixture::dataFileBytes(r.ranges, r.cities); };
    // A case edits the records, the finished bytes or both, and must cause no second fault. In
    // "one run in two records", 1-5 and 6-7 touch and belong to city 1, which moves city 2's only
    // range to record 3; its zip index is set to 3 for that reason. The NUL case needs the s
    // suffix, because a plain literal would end at the NUL.
    struct Case {
        const char* what;
        std::function<std::string(Records&)> make;
        const char* fault;  // the one fault check names; null for a file it passes
    } cases[] = {
        {"valid", [&](Records& r) { return bytesOf(r); }, nullptr},
        {"accented capitals and punctuation",
         [&](Records& r) { r.cities[0].name = "\x90T\x83 O'X-2, \"Q\""; return bytesOf(r); }, nullptr},
        {"a small letter", [&](Records& r) { r.cities[0].name = "ONe"; return bytesOf(r); },
         "city record 1: its name is not as build writes names (in capitals, single spaces)"},
        {"an accented small letter with a capital",
         [&](Records& r) { r.cities[0].name = "\x82T"; return bytesOf(r); },
         "city record 1: its name is not as build writes names (in capitals, single spaces)"},
        {"a leading space", [&](Records& r) { r.cities[0].name = " ONE"; return bytesOf(r); },
         "city record 1: its name is not as build writes names (in capitals, single spaces)"},
        {"two spaces", [&](Records& r) { r.cities[1].name = "T  WO"; return bytesOf(r); },
         "city record 2: its name is not as build writes names (in capitals, single spaces)"},
        {"a blank name", [&](Records& r) { r.cities[0].name = ""; return bytesOf(r); },
         "city record 1: its name is blank, which build refuses"},
        {"a line feed", [&](Records& r) { r.cities[0].name = "A\n"; return bytesOf(r); },
         "city record 1: byte 10 at place 3 of its name is no printable character"},
        {"a NUL", [&](Records& r) { r.cities[0].name = "A\0Z"s; return bytesOf(r); },
         "city record 1: byte 0 at place 3 of its name is no printable character"},
        {"an escape", [&](Records& r) { r.cities[1].name = "T\x1bW"; return bytesOf(r); },
         "city record 2: byte 27 at place 3 of its name is no printable character"},
        {"byte 127", [&](Records& r) { r.cities[0].name = "O\x7F"; return bytesOf(r); },
         "city record 1: byte 127 at place 3 of its name is no printable character"},
        {"byte 255", [&](Records& r) { r.cities[0].name = "O\xFF"; return bytesOf(r); },
         "city record 1: byte 255 at place 3 of its name is no printable character"},
        {"a small state", [&](Records& r) { r.cities[1].state = "Bb"; return bytesOf(r); },
         "city record 2: byte 98 at place 1 of its state, which build writes as two capitals A to Z"},
        {"a digit in a state", [&](Records& r) { r.cities[1].state = "B7"; return bytesOf(r); },
         "city record 2: byte 55 at place 1 of its state, which build writes as two capitals A to Z"},
        {"bytes after the tables", [&](Records& r) { return bytesOf(r) + "x"; },
         "file is 106 bytes but its tables end at 105; build writes nothing after them"},
        {"a byte in the first count slot", [&](Records& r) { std::string b = bytesOf(r); b[5] = 'x'; return b; },
         "byte 120 at offset 5 after the zip range count: build writes a space there"},
        {"a byte in the second count slot", [&](Records& r) { std::string b = bytesOf(r); b[40] = '\xAE'; return b; },
         "byte 174 at offset 40 after the city count: build writes a space there"},
        {"one run in two records",
         [&](Records& r) { r.ranges = {{1, 5, 1}, {6, 7, 1}, {10, 10, 2}}; r.cities[1].zipIndex = 3; return bytesOf(r); },
         "zip range records 1 and 2 are one run of ZIP codes of city record 1, which build writes as one record"},
        {"a zip index not the first range",
         [&](Records& r) { r.cities[0].zipIndex = 3; return bytesOf(r); },
         "city record 1: zip index 3 is not its first zip range record, 1"},
        {"a city no range names",
         [&](Records& r) { r.cities.push_back({"CC", "THREE", 3}); return bytesOf(r); },
         "city record 3: no zip range record names it"},
    };
    for (Case& c : cases) {
        // Made anew for each case, since make changes the records it is given.
        Records records;
        std::string bytes = c.make(records);
        ASSERT_EQ(checkDataFile(bytes), std::vector<std::string>{}) << c.what << ": the lookups take it";
        std::vector<std::string> faults = checkRebuildable(bytes);
        if (!c.fault) {
            EXPECT_EQ(faults, std::vector<std::string>{}) << c.what;
            EXPECT_EQ(rebuilt(bytes), bytes) << c.what;
        } else {
            EXPECT_EQ(faults, std::vector<std::string>{c.fault}) << c.what;
            // Guards against a check that is too strict: a file that builds back to its own bytes
            // must not be faulted.
            EXPECT_NE(rebuilt(bytes), bytes) << c.what << ": refused, yet it round-trips";
        }
    }
    // The sample and the bundled file, which keru built.
    for (const std::string& bytes : {test::sampleDataFile(), test::readFile(BUNDLED_DATA_FILE)}) {
        EXPECT_EQ(allFaults(bytes), std::vector<std::string>{});
        EXPECT_EQ(rebuilt(bytes), bytes);
    }
}

TEST_F(Hostile, NoRegularFileIsReadAndNothingWaits) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    ASSERT_EQ(::mkfifo((dir + "/fifo.dat").c_str(), 0644), 0);
    // The link leads to a device that never reaches end of file, so reading until the end would
    // not finish.
    ASSERT_EQ(::symlink("/dev/zero", (dir + "/zero.dat").c_str()), 0);
    // A link to itself can't be resolved; the expected reason is the system's own text for that
    // error.
    ASSERT_EQ(::symlink("loop.dat", (dir + "/loop.dat").c_str()), 0);
    ASSERT_EQ(::mkdir((dir + "/dir.dat").c_str(), 0755), 0);
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"fifo.dat", "not a regular file"},
        {"zero.dat", "not a regular file"},
        {"loop.dat", "Too many levels of symbolic links"},
        {"dir.dat", "Is a directory"},
    };
    for (const Case& c : cases) {
        // The loop takes its element type from the first list, which is why only that one is
        // spelled out as a vector.
        for (std::vector<std::string> args : {std::vector<std::string>{"check", c.file},
                                              {"dump", c.file},
                                              {"zip", "-f", c.file, "00501"},
                                              {"city", "-f", c.file, "NY", "A"}}) {
            test::Run run = runKeru(args, dir);
            EXPECT_EQ(run.status, 1) << args[0] << " " << c.file;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, std::string("keru: ") + c.file + ": " + c.reason + "\n") << args[0];
        }
    }
}

TEST_F(Hostile, NoFileLongerThanTheFormatAllowsIsRead) {
    std::string valid = test::sampleDataFile();
    // Pads the sample with spaces to exactly the limit. The sample must be shorter than the limit,
    // or the unsigned subtraction would wrap around.
    std::string longest = valid + std::string(static_cast<std::size_t>(MaxDataFileBytes) - valid.size(), ' ');
    write("longest.dat", longest);
    write("longer.dat", longest + " ");
    // A lookup is used for the accepted file because it tolerates bytes after the tables, whereas
    // checkRebuildable reports them as a fault.
    test::Run run = runKeru({"zip", "-f", "longest.dat", "00501"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "00501,HOLTSVILLE,NY\n");
    for (std::vector<std::string> args : {std::vector<std::string>{"check", "longer.dat"},
                                          {"dump", "longer.dat"},
                                          {"zip", "-f", "longer.dat", "00501"}}) {
        run = runKeru(args, dir);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.err, "keru: longer.dat: longer than any data file (3322336 bytes); not read\n") << args[0];
    }
}

TEST_F(Hostile, CityAllListsEachZipCodeOnceWhateverTheRangesClaim) {
    // Three records that each claim every ZIP code, and one past the last.
    write("wide.dat", havrel::fixture::dataFileBytes({{0, 99999, 1}, {0, 99999, 1}, {5, 103822, 1}},
                                                    {{"AA", "ALL", 1}}));
    test::Run run = runKeru({"city", "-f", "wide.dat", "--all", "AA", ""}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    // Codes 00000 to 99999 make 100000 lines. Printing every record in full would give 100000 +
    // 100000 + 103818 lines, the last from 5 to 103822, so both the repeats and the codes above
    // 99999 have to be dropped.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 100000);
    // Each line, such as "00000,ALL,AA" with its line feed, is 13 bytes long, so 26 bytes hold the
    // first two and the last 13 hold the final one.
    EXPECT_EQ(run.out.substr(0, 26), "00000,ALL,AA\n00001,ALL,AA\n");
    EXPECT_EQ(run.out.substr(run.out.size() - 13), "99999,ALL,AA\n");
}

TEST_F(Hostile, AFieldLongerThanTheBoundIsRefusedWithItsLine) {
    std::string words;
    while (words.size() < 1000) words += "SAINT ";
    // The loop stops at 167 words of 6 bytes, or 1002; cutting to 1000 puts the field exactly on
    // the bound, which is still accepted.
    words.resize(1000);
    write("fits.csv", "zip,city,state\n00501," + words + ",NY\n");
    test::Run run = runKeru({"build", "--report", "fits.csv", "-o", "fits.dat"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    write("long.csv", "zip,city,state\n00501,A,NY\n00502,\"" + words + "\n" + words + "\",NY\n00503," + words +
                          "X,NY\n00504,B,NY\n");
    run = runKeru({"build", "long.csv", "-o", "long.dat"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "long.csv:3: a field longer than 1000 bytes\n"
              "long.csv:5: a field longer than 1000 bytes\n"
              "keru: 2 fault(s) in long.csv; nothing written\n");
}

TEST_F(Hostile, EchoedInputReachesTheTerminalEscapedAndCut) {
    // The last literal is split because a hex escape takes in every hex digit that follows:
    // unsplit, the 1 would become part of the escape. Byte 9b alone can start a terminal control
    // sequence, so it has to be escaped just as 1b is.
    write("e.csv", "zip,city,state\n\033]2;PWNED\007,X,CA\n00501,Y,\x9b" "1m\n");
    test::Run run = runKeru({"build", "e.csv", "-o", "e.dat"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "e.csv:2: ZIP code \"\\x1b]2;PWNED\\x07\" is not five digits\n"
              "e.csv:3: state \"\\x9b1m\" is not two letters\n"
              "keru: 2 fault(s) in e.csv; nothing written\n");

    write("s.csv", test::SampleCsv);
    ASSERT_EQ(runKeru({"build", "s.csv", "-o", "s.dat"}, dir).status, 0);
    std::string longLine(5000, 'x');
    // The four query lines come from standard input. The three bad ones are reported and make the
    // status 1, yet the valid one after them is still answered. The bytes c2 9b are valid UTF-8
    // for a control character, so being well formed is not enough to be echoed unchanged.
    run = runKeru({"zip", "-f", "s.dat", "-"}, dir, "\033[2J\n\xc2\x9b" "31m\n" + longLine + "\n00501\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "00501,HOLTSVILLE,NY\n");
    EXPECT_EQ(run.err,
              "keru: \\x1b[2J: not a five-digit ZIP code\n"
              "keru: \\xc2\\x9b31m: not a five-digit ZIP code\n"
              "keru: " + std::string(MaxEchoed, 'x') + "...: a query line longer than 4096 bytes\n");
    run = runKeru({"city", "-f", "s.dat", "N\x1b", "\x07"}, dir);
    EXPECT_EQ(run.err, "keru: N\\x1b \\x07: character U+0007 is not a printable code page 437 character\n");
    run = runKeru({"check", "no\x1b[1m.dat"}, dir);
    EXPECT_EQ(run.err, "keru: no\\x1b[1m.dat: No such file or directory\n");

    // Printable UTF-8 passes through unchanged, while a backslash is doubled so that typed text
    // can't be mistaken for an escape that echoed wrote.
    EXPECT_EQ(echoed("Ca\xc3\xb1on \\ \xe2\x86\x92"), "Ca\xc3\xb1on \\\\ \xe2\x86\x92");
    EXPECT_EQ(echoed("\xc3"), "\\xc3");                           // cut short
    EXPECT_EQ(echoed(std::string(99, 'a') + "\xc3\xb1"), std::string(99, 'a') + "...");  // never half a character
}

TEST_F(Hostile, BuildRefusesToWriteOverItsOwnInput) {
    write("in.csv", test::SampleCsv);
    ASSERT_EQ(::symlink("in.csv", (dir + "/link.csv").c_str()), 0);
    ASSERT_EQ(::link((dir + "/in.csv").c_str(), (dir + "/hard.csv").c_str()), 0);
    // The four names reach one file by the same name, another spelling, a symbolic link and a hard
    // link. Comparing names would miss the last even after resolving links, since a hard link
    // shares only the file itself.
    for (const char* output : {"in.csv", "./in.csv", "link.csv", "hard.csv"}) {
        test::Run run = runKeru({"build", "in.csv", "-o", output}, dir);
        EXPECT_EQ(run.status, 1) << output;
        EXPECT_EQ(run.err, std::string("keru: ") + output + " is the ZIP list itself; nothing written\n");
        // Read back after each attempt, because a refusal that came after the output was opened
        // for writing could already have emptied the list.
        EXPECT_EQ(test::readFile(dir + "/in.csv"), test::SampleCsv) << output;
    }
}

TEST_F(Hostile, ALeftoverTemporaryFileGoesWithTheNextBuildOfItsOutput) {
    write("in.csv", test::SampleCsv);
    // The name is a dot, the output's name, ".keru-tmp." and six characters; a file must match all
    // of it to be removed as a leftover of out.dat.
    const std::string leftover = write(".out.dat.keru-tmp.Ab12Cd", "half");
    // Near misses that must survive: one belongs to another output, one lacks the dot and the
    // marker, and one ends in seven characters instead of six.
    const std::string others[] = {write(".other.dat.keru-tmp.Ab12Cd", "x"), write("out.dat.Ab12Cd", "x"),
                                  write(".out.dat.keru-tmp.toolong", "x")};
    test::Run run = runKeru({"build", "in.csv", "-o", "out.dat"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readFile(dir + "/out.dat"), test::sampleDataFile());
    struct stat info {};
    EXPECT_NE(::stat(leftover.c_str(), &info), 0);
    for (const std::string& other : others) EXPECT_EQ(::stat(other.c_str(), &info), 0) << other;
}

// An output whose name is as long as a file name may be: its temporary
// file's name is cut to fit, and a leftover of that name still goes.
TEST_F(Hostile, AnOutputWithTheLongestFileNameIsWritten) {
    write("in.csv", test::SampleCsv);
    // 251 + 4 makes 255 bytes, the usual limit for one file name.
    const std::string name = std::string(251, 'a') + ".dat";
    // The temporary name adds 1 + 10 + 6 = 17 bytes for the dot, the marker and the suffix, so
    // only 238 bytes of the output's name fit into 255.
    const std::string leftover = write("." + std::string(238, 'a') + ".keru-tmp.Ab12Cd", "half");
    test::Run run = runKeru({"build", "in.csv", "-o", name}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::readFile(dir + "/" + name), test::sampleDataFile());
    struct stat info {};
    EXPECT_NE(::stat(leftover.c_str(), &info), 0);
    EXPECT_EQ(temporaryFilesIn(dir), std::vector<std::string>{});
}

// A child process creates a temporary file and waits while the parent sends it a signal. The child
// has no cleanup code of its own, so the removal has to come from what createTemporary arranges.
TEST_F(Hostile, ASignalRemovesTheTemporaryFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // The pipe tells the parent that the file exists. Without it the signal could arrive
        // before createTemporary had finished, and the test would prove nothing.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must never return from this block, or a second copy of the test program would
        // carry on with the tests. It leaves by the signal, or by _exit, which skips the exit
        // handlers and buffers copied from the parent.
        if (child == 0) {
            std::string temporary, problem;
            int fd = createTemporary(dir + "/out.dat", temporary, problem);
            (void)!::write(ready[1], fd >= 0 ? "y" : "n", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 0;
        // The parent has closed its own writing end by now, so if the child dies early the read
        // returns 0 instead of blocking.
        ASSERT_EQ(::read(ready[0], &answer, 1), 1);
        ::close(ready[0]);
        // An expectation rather than an assertion, so that after an 'n' the child is still
        // signalled and reaped.
        EXPECT_EQ(answer, 'y');
        // Must come before the kill: the file counts as in use only while the process that made it
        // is alive.
        EXPECT_EQ(removeLeftovers(dir + "/out.dat"), 0) << "a live build's file is left alone";
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child has to die of the signal itself, not exit normally after cleaning up, so that
        // whoever started it can see why it ended.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        // Looked at only after waitpid, when the child has ended and any removal it makes is
        // complete.
        EXPECT_EQ(temporaryFilesIn(dir), std::vector<std::string>{}) << "signal " << signal;
    }
}

}  // namespace
}  // namespace keru
