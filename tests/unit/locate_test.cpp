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

std::vector<std::string> tried;
std::string opensAt;

bool recordCandidate(const char* candidate) {
    tried.emplace_back(candidate);
    return candidate == opensAt;
}

std::vector<std::string> walk(const char* value, PathSyntax syntax, std::size_t capacity, std::string opens = "") {
    tried.clear();
    opensAt = std::move(opens);
    walkSearchPath(value, syntax, capacity, recordCandidate);
    return tried;
}

using Candidates = std::vector<std::string>;

TEST(SearchPath, DosSyntaxWithTheOldPathBuffer) {
    const std::string forty(40, 'x');   // with "\keru.dat", 49: the most that fits in 50
    const std::string fortyOne(41, 'y');
    struct Case {
        const char* value;
        Candidates expected;
    };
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
    const std::string longElement(DataFilePathSize, 'z');
    const std::string value = "/a:" + longElement + ":/b";
    EXPECT_EQ(walk(value.c_str(), HostPathSyntax, DataFilePathSize), (Candidates{"/a/keru.dat", "/b/keru.dat"}));
}

// Runs locateDataFile from a directory of its own with a PATH of our choice.
class LocateTest : public ::testing::Test {
protected:
    void SetUp() override {
        state = FormState{};
        dir = fixture::makeTempDir();
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        ASSERT_EQ(::chdir(dir.c_str()), 0);
        ::setenv("PATH", "", 1);
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(oldCwd.c_str()), 0);
        ::setenv("PATH", oldPath.c_str(), 1);
        console::setPlainOutput(-1);
        fixture::removeTree(dir);
    }
    static std::string validFile(int zipCount, int cityCount) {
        std::vector<fixture::ZipRange> ranges;
        for (int i = 1; i <= zipCount; ++i) ranges.push_back({i * 10, i * 10 + 5, 1});
        std::vector<fixture::City> cities;
        for (int j = 1; j <= cityCount; ++j) cities.push_back({"NY", "CITY " + std::to_string(j), 1});
        return fixture::dataFileBytes(ranges, cities);
    }
    std::string dir, oldCwd, oldPath;
};

TEST_F(LocateTest, CurrentDirectoryFirstWithoutReadingPath) {
    fixture::writeFile(dir + "/keru.dat", validFile(3, 2));
    ::mkdir((dir + "/other").c_str(), 0755);
    fixture::writeFile(dir + "/other/keru.dat", validFile(5, 4));
    ::setenv("PATH", (dir + "/other").c_str(), 1);
    ASSERT_EQ(locateDataFile(), LocateResult::Found);
    EXPECT_STREQ(state.dataFilePath.data(), "keru.dat");
    EXPECT_EQ(state.zipRecordCount, 3);
    EXPECT_EQ(state.cityRecordCount, 2);
}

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

TEST_F(LocateTest, MissingFilePrintsTheMessageOnly) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    console::setPlainOutput(pipeEnds[1]);
    LocateResult result = locateDataFile();
    ::close(pipeEnds[1]);
    char out[256];
    ssize_t n = ::read(pipeEnds[0], out, sizeof out);
    ::close(pipeEnds[0]);
    if (result == LocateResult::Found) GTEST_SKIP() << "a keru.dat is installed where havrel looks last: " << state.dataFilePath.data();
    EXPECT_EQ(result, LocateResult::NotFound);
    EXPECT_EQ(std::string(out, n > 0 ? static_cast<std::size_t>(n) : 0),
              "\nKERU.DAT file not found --> Be sure to place this file in your path.\n");
}

TEST_F(LocateTest, DamagedFilesAreRefusedWithAReason) {
    const std::string valid = validFile(3, 2);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string zeroZips = valid;
    zeroZips.replace(0, 3, fixture::code(0));
    std::string tooManyCities = valid;
    tooManyCities.replace(9 * 4, 3, "\xAC\xAC\xAD");  // 103823
    std::string spaces = valid;
    spaces.replace(0, 3, "   ");
    const Case cases[] = {
        {"no zip ranges", zeroZips, "zip range count 0 is outside 1 to 103822"},
        {"count past the code's range", tooManyCities, "city count 103823 is outside 1 to 103822"},
        {"count not a code", spaces, "zip range count -212158"},
        {"shorter than its counts", valid.substr(0, valid.size() - 1), "need 105"},
        {"empty", "", "zip range count"},
    };
    for (const Case& c : cases) {
        fixture::writeFile(dir + "/keru.dat", c.bytes);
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

TEST_F(LocateTest, ALongerFileIsAccepted) {
    fixture::writeFile(dir + "/keru.dat", validFile(2, 1) + "trailing bytes");
    EXPECT_EQ(locateDataFile(), LocateResult::Found);
    fixture::writeFile(dir + "/keru.dat", validFile(1, 1));
    EXPECT_EQ(locateDataFile(), LocateResult::Found);
}

}  // namespace
}  // namespace havrel
