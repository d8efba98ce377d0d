// Finding the data file: the search path walk and the start-up checks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/form_state.h"
#include "postal/locate.h"
#include "console/screen.h"
#include "support/fixture.h"

namespace havrel {
namespace {

// Checks the hunt for keru.dat in two ways. The path walkers run with recordCandidate as their
// opening callback, so the order and spelling of the candidates can be compared with a list and no
// file has to exist. The LocateTest fixture then runs locateDataFile on real files in a temporary
// directory, after SetUp has moved the working directory and the environment there; TearDown puts
// both back. Either way the winning path is read from the global state, which outlives a test, so
// the fixture resets it first.
std::vector<std::string> tried;
std::string opensAt;

// Stands in for opening a file. The callback gets nothing but the path, so the log and the wanted
// answer live in the two globals above. The match is exact: opensAt must be spelled as the walker
// builds it, doubled separators included.
bool recordCandidate(const char* candidate) {
    tried.emplace_back(candidate);
    return candidate == opensAt;
}

// Clears the log first, since tried keeps its contents between calls. When opens is left out no
// candidate matches, and the result is the whole list the walker would try.
std::vector<std::string> walk(const char* value, PathSyntax syntax, std::size_t capacity, std::string opens = "") {
    tried.clear();
    opensAt = std::move(opens);
    walkSearchPath(value, syntax, capacity, recordCandidate);
    return tried;
}

using Candidates = std::vector<std::string>;

// The separator is added without looking at what precedes it, so "C:\" gives two backslashes. An
// empty element is not dropped: it gives "\keru.dat", also after a closing semicolon, and a null
// value acts like one empty element.
TEST(SearchPath, DosSyntaxWithTheOldPathBuffer) {
    const std::string forty(40, 'x');   // with "\keru.dat", 49: the most that fits in 50
    const std::string fortyOne(41, 'y');
    struct Case {
        const char* value;
        Candidates expected;
    };
    // These two need names because Case keeps bare pointers: c_str() of a temporary would dangle
    // once the array is built.
    const std::string fortyPath = forty + ";D:\\DATA";
    const std::string tooLong = fortyOne + ";D:\\DATA";
    const Case cases[] = {
        {"C:\\DOS;D:\\DATA", {"C:\\DOS\\keru.dat", "D:\\DATA\\keru.dat"}},
        {"C:\\DOS;", {"C:\\DOS\\keru.dat", "\\keru.dat"}},
        {"", {"\\keru.dat"}},
        {nullptr, {"\\keru.dat"}},
        {"C:\\", {"C:\\\\keru.dat"}},
        {";;A", {"\\keru.dat", "\\keru.dat", "A\\keru.dat"}},
        {" \"C:\\MY DIR\" ", {" \"C:\\MY DIR\" \\keru.dat"}},  // taken as it is
        {fortyPath.c_str(), {forty + "\\keru.dat", "D:\\DATA\\keru.dat"}},
        {tooLong.c_str(), {"D:\\DATA\\keru.dat"}},  // skipped, never overflowed
    };
    for (const Case& c : cases) EXPECT_EQ(walk(c.value, DosPathSyntax, 50), c.expected) << (c.value ? c.value : "(none)");
    // Guards the arithmetic behind the length cases: 40 + 9 characters is 49, and the terminating
    // zero fills the 50th byte. With 41 the path would need 51.
    EXPECT_EQ((forty + "\\keru.dat").size(), 49u);
}

TEST(SearchPath, StopsAtTheFirstCandidateThatOpens) {
    EXPECT_EQ(walk("C:\\DOS;D:\\DATA;E:\\", DosPathSyntax, 50, "D:\\DATA\\keru.dat"),
              (Candidates{"C:\\DOS\\keru.dat", "D:\\DATA\\keru.dat"}));
    EXPECT_STREQ(state.dataFilePath.data(), "D:\\DATA\\keru.dat");
}

TEST(SearchPath, HostSyntax) {
    EXPECT_EQ(walk("/usr/bin:/opt/havrel/", HostPathSyntax, DataFilePathSize),
              (Candidates{"/usr/bin/keru.dat", "/opt/havrel//keru.dat"}));
    // Already as long as the whole buffer before "/keru.dat" is added, so it cannot fit. Its
    // neighbours show that one overlong element costs only itself.
    const std::string longElement(DataFilePathSize, 'z');
    const std::string value = "/a:" + longElement + ":/b";
    EXPECT_EQ(walk(value.c_str(), HostPathSyntax, DataFilePathSize), (Candidates{"/a/keru.dat", "/b/keru.dat"}));
}

// Counterpart of walk for the places searched after PATH, with the same log and the same meaning
// of opens.
std::vector<std::string> walkDirectories(const DataDirectories& from, std::size_t capacity = DataFilePathSize,
                                         std::string opens = "") {
    tried.clear();
    opensAt = std::move(opens);
    walkDataDirectories(from, capacity, recordCandidate);
    return tried;
}

TEST(DataDirectories, OrderAfterPath) {
    struct Case {
        const char* what;
        // The values are, in order, the program's own path, the data home, HOME and the data
        // directory list. The program's path loses its last component and gives two candidates;
        // HOME counts only when the data home is unset, empty or relative.
        DataDirectories from;
        Candidates expected;
    };
    // Starts with a slash so that length is the one ground for skipping it; a relative value would
    // be dropped anyway.
    const std::string longHome = "/" + std::string(DataFilePathSize, 'h');
    const std::string longDirs = "/a:" + longHome + ":/b";
    const Case cases[] = {
        {"everything set",
         {"/opt/hv/bin/havrel", "/home/u/data", "/home/u", "/x:/y/"},
         {"/opt/hv/bin/keru.dat", "/opt/hv/bin/../share/havrel/keru.dat", "/home/u/data/havrel/keru.dat",
          "/x/havrel/keru.dat", "/y//havrel/keru.dat"}},
        {"nothing set: the defaults, no home",
         {nullptr, nullptr, nullptr, nullptr},
         {"/usr/local/share/havrel/keru.dat", "/usr/share/havrel/keru.dat"}},
        {"empty values count as unset",
         {"", "", "/home/u", ""},
         {"/home/u/.local/share/havrel/keru.dat", "/usr/local/share/havrel/keru.dat", "/usr/share/havrel/keru.dat"}},
        {"a relative data home is ignored for the default under HOME",
         {nullptr, "data", "/home/u", nullptr},
         {"/home/u/.local/share/havrel/keru.dat", "/usr/local/share/havrel/keru.dat", "/usr/share/havrel/keru.dat"}},
        {"relative HOME and executable give nothing",
         {"bin/havrel", nullptr, "u", "/d"},
         {"/d/havrel/keru.dat"}},
        {"empty and relative data dirs are skipped, not defaulted",
         {nullptr, "/dh", nullptr, "::rel:/a::./b:/c:"},
         {"/dh/havrel/keru.dat", "/a/havrel/keru.dat", "/c/havrel/keru.dat"}},
        {"a program at the root",
         {"/havrel", "/dh", nullptr, "/d"},
         {"/keru.dat", "/../share/havrel/keru.dat", "/dh/havrel/keru.dat", "/d/havrel/keru.dat"}},
        {"overlong values are skipped and the walk goes on",
         {nullptr, longHome.c_str(), nullptr, longDirs.c_str()},
         {"/a/havrel/keru.dat", "/b/havrel/keru.dat"}},
    };
    for (const Case& c : cases) EXPECT_EQ(walkDirectories(c.from), c.expected) << c.what;
}

TEST(DataDirectories, FitsTheBufferExactlyAndStopsAtTheFirstThatOpens) {
    // "/d" + "/havrel" + "/keru.dat" is 18 characters: the most that 19 hold.
    EXPECT_EQ(walkDirectories({nullptr, "/d", nullptr, "/e"}, 19), (Candidates{"/d/havrel/keru.dat", "/e/havrel/keru.dat"}));
    // One character more makes 19, which needs 20 bytes with the terminating zero, so this
    // directory is skipped and "/e" is still tried.
    EXPECT_EQ(walkDirectories({nullptr, "/dd", nullptr, "/e"}, 19), (Candidates{"/e/havrel/keru.dat"}));
    // The second candidate opens, so neither the data home nor the directory list is reached. The
    // ".." stays in the stored path unresolved.
    EXPECT_EQ(walkDirectories({"/p/bin/keru", "/h", nullptr, "/a:/b"}, DataFilePathSize,
                              "/p/bin/../share/havrel/keru.dat"),
              (Candidates{"/p/bin/keru.dat", "/p/bin/../share/havrel/keru.dat"}));
    EXPECT_STREQ(state.dataFilePath.data(), "/p/bin/../share/havrel/keru.dat");
}

// Runs locateDataFile from a directory of its own with a PATH of our choice.
class LocateTest : public ::testing::Test {
protected:
    void SetUp() override {
        state = FormState{};
        dir = fixture::makeTempDir();
        // The old directory must be read before chdir, or TearDown would have nowhere to return
        // to.
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        ASSERT_EQ(::chdir(dir.c_str()), 0);
        ::setenv("PATH", "", 1);
        // Data directories of the test's own, so that a keru.dat installed
        // on the machine or under HOME changes nothing here.
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "HOME"}) {
            const char* value = std::getenv(name);
            // Copied into a string before setenv replaces the variable, since the pointer from
            // getenv may not survive that.
            saved.emplace_back(name, value ? value : "");
            ::setenv(name, (dir + "/none").c_str(), 1);
        }
    }
    // Leaves the temporary directory before removing it, so that the process does not end up in a
    // deleted working directory.
    void TearDown() override {
        EXPECT_EQ(::chdir(oldCwd.c_str()), 0);
        ::setenv("PATH", oldPath.c_str(), 1);
        for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
        // Drops the pipe descriptor set by the missing-file test, which is closed by this point.
        console::setPlainOutput(-1);
        fixture::removeTree(dir);
    }
    // Builds ranges 10 to 15, 20 to 25 and so on, all pointing at record 1. The tests tell files
    // apart by the two counts. City names ascend only up to nine, as "CITY 10" sorts before "CITY
    // 2".
    static std::string validFile(int zipCount, int cityCount) {
        std::vector<fixture::ZipRange> ranges;
        for (int i = 1; i <= zipCount; ++i) ranges.push_back({i * 10, i * 10 + 5, 1});
        std::vector<fixture::City> cities;
        for (int j = 1; j <= cityCount; ++j) cities.push_back({"NY", "CITY " + std::to_string(j), 1});
        return fixture::dataFileBytes(ranges, cities);
    }
    // Makes each parent in turn, then the path itself: "/u/x" gives "/", "/u" and "/u/x". Results
    // are ignored because the upper levels already exist. Expects an absolute path.
    static void makeDirs(const std::string& path) {
        for (std::size_t at = 1; at != std::string::npos; at = path.find('/', at + 1))
            ::mkdir(path.substr(0, at).c_str(), 0755);
        ::mkdir(path.c_str(), 0755);
    }
    std::string dir, oldCwd, oldPath;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(LocateTest, CurrentDirectoryFirstWithoutReadingPath) {
    fixture::writeFile(dir + "/keru.dat", validFile(3, 2));
    ::mkdir((dir + "/other").c_str(), 0755);
    // Different counts from the file in the current directory, so the checks below show which of
    // the two was read.
    fixture::writeFile(dir + "/other/keru.dat", validFile(5, 4));
    ::setenv("PATH", (dir + "/other").c_str(), 1);
    ASSERT_EQ(locateDataFile(), LocateResult::Found);
    EXPECT_STREQ(state.dataFilePath.data(), "keru.dat");
    EXPECT_EQ(state.zipRecordCount, 3);
    EXPECT_EQ(state.cityRecordCount, 2);
}

// The first directory holds no file and the second a directory of that name. Opening a directory
// for reading can succeed on POSIX systems, so a successful open alone is not enough to accept a
// candidate.
TEST_F(LocateTest, WalksPathInOrder) {
    ::mkdir((dir + "/a").c_str(), 0755);
    ::mkdir((dir + "/b").c_str(), 0755);
    ::mkdir((dir + "/b/keru.dat").c_str(), 0755);  // a directory is no data file
    ::mkdir((dir + "/c").c_str(), 0755);
    fixture::writeFile(dir + "/c/keru.dat", validFile(5, 4));
    ::setenv("PATH", (dir + "/a:" + dir + "/b:" + dir + "/c").c_str(), 1);
    ASSERT_EQ(locateDataFile(), LocateResult::Found);
    EXPECT_EQ(std::string(state.dataFilePath.data()), dir + "/c/keru.dat");
    EXPECT_EQ(state.zipRecordCount, 5);
    EXPECT_EQ(state.cityRecordCount, 4);
}

TEST_F(LocateTest, PathComesBeforeTheDataDirectoriesAndDataHomeBeforeDataDirs) {
    makeDirs(dir + "/home/havrel");
    makeDirs(dir + "/dirs/havrel");
    makeDirs(dir + "/onpath");
    fixture::writeFile(dir + "/home/havrel/keru.dat", validFile(2, 1));
    fixture::writeFile(dir + "/dirs/havrel/keru.dat", validFile(3, 1));
    ::setenv("XDG_DATA_HOME", (dir + "/home").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", ("relative:" + dir + "/nothing:" + dir + "/dirs").c_str(), 1);

    ASSERT_EQ(locateDataFile(), LocateResult::Found);
    EXPECT_EQ(std::string(state.dataFilePath.data()), dir + "/home/havrel/keru.dat");
    ::setenv("XDG_DATA_HOME", "", 1);
    // The emptied data home counts as unset, which brings in the default under HOME. SetUp pointed
    // HOME at a place that does not exist, so the search moves on to the list, past its relative
    // and missing elements.
    ASSERT_EQ(locateDataFile(), LocateResult::Found);
    EXPECT_EQ(std::string(state.dataFilePath.data()), dir + "/dirs/havrel/keru.dat");
    EXPECT_EQ(state.zipRecordCount, 3);

    // The copy in the data directory list is still there and was just found, so a changed answer
    // can only come from PATH.
    fixture::writeFile(dir + "/onpath/keru.dat", validFile(4, 1));
    ::setenv("PATH", (dir + "/onpath").c_str(), 1);
    ASSERT_EQ(locateDataFile(), LocateResult::Found);
    EXPECT_EQ(std::string(state.dataFilePath.data()), dir + "/onpath/keru.dat");
}

TEST_F(LocateTest, DataHomeDefaultsToTheLocalShareUnderHome) {
    // The data home has to be unset below as well: the absolute path from SetUp would otherwise
    // keep the default from being used.
    makeDirs(dir + "/u/.local/share/havrel");
    fixture::writeFile(dir + "/u/.local/share/havrel/keru.dat", validFile(2, 1));
    ::setenv("HOME", (dir + "/u").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(locateDataFile(), LocateResult::Found);
    EXPECT_EQ(std::string(state.dataFilePath.data()), dir + "/u/.local/share/havrel/keru.dat");
}

TEST_F(LocateTest, MissingFilePrintsTheMessageOnly) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    console::setPlainOutput(pipeEnds[1]);
    LocateResult result = locateDataFile();
    ::close(pipeEnds[1]);
    char out[256];
    // The write end is closed first, so if nothing was printed this returns 0 instead of blocking.
    ssize_t n = ::read(pipeEnds[0], out, sizeof out);
    ::close(pipeEnds[0]);
    // A file found despite the fixture's settings depends on the machine, so the test is skipped,
    // not failed.
    if (result == LocateResult::Found) GTEST_SKIP() << "a keru.dat is installed where havrel looks last: " << state.dataFilePath.data();
    EXPECT_EQ(result, LocateResult::NotFound);
    EXPECT_EQ(std::string(out, n > 0 ? static_cast<std::size_t>(n) : 0),
              "\nKERU.DAT file not found --> Be sure to place this file in your path.\n");
}

TEST_F(LocateTest, DamagedFilesAreRefusedWithAReason) {
    // This file is 105 bytes long. The city count sits at offset 36, after four 9-byte records:
    // the leading one with the range count, then three ranges.
    const std::string valid = validFile(3, 2);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string zeroZips = valid;
    zeroZips.replace(0, 3, fixture::code(0));
    std::string tooManyCities = valid;
    // One more than the highest accepted count, so it probes the upper limit exactly.
    tooManyCities.replace(9 * 4, 3, "\xAC\xAC\xAD");  // 103823
    // Three spaces work out to a negative number, which the lower limit has to refuse.
    std::string spaces = valid;
    spaces.replace(0, 3, "   ");
    const Case cases[] = {
        {"no zip ranges", zeroZips, "zip range count 0 is outside 1 to 103822"},
        {"count past the code's range", tooManyCities, "city count 103823 is outside 1 to 103822"},
        {"count not a code", spaces, "zip range count -212158"},
        {"shorter than its counts", valid.substr(0, valid.size() - 1), "need 105"},
        {"empty", "", "file is 0 bytes, too short to hold the zip range count at offset 0"},
        {"cut before the city count", valid.substr(0, 37), "file is 37 bytes, too short to hold the city count at offset 36"},
    };
    for (const Case& c : cases) {
        fixture::writeFile(dir + "/keru.dat", c.bytes);
        // Clears what the previous case left, so that each file is judged from a fresh state.
        state = FormState{};
        ::testing::internal::CaptureStderr();
        LocateResult result = locateDataFile();
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, LocateResult::Damaged) << c.what;
        EXPECT_NE(message.find("keru.dat: damaged data file: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

TEST_F(LocateTest, TheDamagedMessageWritesOutControlBytesOfThePath) {
    // Found through PATH, in a directory whose name would set the terminal's title.
    const std::string hostile = dir + "/x\x1b]0;owned\x07\ny";
    makeDirs(hostile);
    fixture::writeFile(hostile + "/keru.dat", "abc");
    ::setenv("PATH", hostile.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(locateDataFile(), LocateResult::Damaged);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("/x\\x1b]0;owned\\x07\\x0ay/keru.dat: damaged data file: "), std::string::npos) << message;
    // The one control byte allowed is the closing newline. The test for c >= 0 matters where char
    // is signed: bytes from 0x80 up would be negative and count as below 0x20.
    EXPECT_EQ(std::count_if(message.begin(), message.end(), [](char c) { return c >= 0 && c < 0x20; }), 1) << message;
    EXPECT_EQ(message.back(), '\n');
}

TEST_F(LocateTest, ALongerFileIsAccepted) {
    fixture::writeFile(dir + "/keru.dat", validFile(2, 1) + "trailing bytes");
    EXPECT_EQ(locateDataFile(), LocateResult::Found);
    // One range and one city are the smallest counts accepted.
    fixture::writeFile(dir + "/keru.dat", validFile(1, 1));
    EXPECT_EQ(locateDataFile(), LocateResult::Found);
}

}  // namespace
}  // namespace havrel
