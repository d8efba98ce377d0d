// The data file is opened only as a regular file and never waits: a FIFO,
// a device, a directory or a symlink loop named keru.dat is passed over at
// start-up like a missing file, and gives the data file error in a lookup.
// Each case runs under an alarm, so that a hang fails the test instead of
// stopping the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/form_state.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "postal/file_io.h"
#include "postal/locate.h"
#include "support/fixture.h"
#include "support/form_harness.h"
#include "support/form_on_file.h"

namespace havrel {
namespace {

using harness::cells;

// Replaces path by something that is no regular file.
enum class Stand { Fifo, Device, Directory, SymlinkLoop };
void standIn(const std::string& path, Stand kind) {
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
    switch (kind) {
        case Stand::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case Stand::Device: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); break;
        case Stand::Directory: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
        case Stand::SymlinkLoop: ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0); break;
    }
}
constexpr Stand Stands[] = {Stand::Fifo, Stand::Device, Stand::Directory, Stand::SymlinkLoop};

const std::vector<fixture::ZipRange> Ranges = {{501, 501, 1}, {90210, 90210, 2}};
const std::vector<fixture::City> Cities = {{"NY", "HOLTSVILLE", 1}, {"CA", "BEVERLY HILLS", 2}};

TEST(RegularFile, OnlyARegularFileOpensAndNothingWaits) {
    std::string dir = fixture::makeTempDir();
    std::string path = dir + "/keru.dat";
    ::alarm(10);
    for (Stand kind : Stands) {
        standIn(path, kind);
        bool notRegular = false;
        EXPECT_LT(openRegularFile(path.c_str(), notRegular), 0) << static_cast<int>(kind);
        EXPECT_EQ(openReadOnly(path.c_str()), -1) << static_cast<int>(kind);
    }
    ::rmdir(path.c_str());
    ::unlink(path.c_str());
    fixture::writeFile(path, fixture::dataFileBytes(Ranges, Cities));
    std::int16_t handle = openReadOnly(path.c_str());
    EXPECT_GE(handle, 0);
    closeFile(handle);
    ::alarm(0);
    fixture::removeTree(dir);
}

class RegularFileLocate : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixture::makeTempDir();
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        const char* value = std::getenv("PATH");
        oldPath = value ? value : "";
        ASSERT_EQ(::chdir(dir.c_str()), 0);
        ::mkdir((dir + "/next").c_str(), 0755);
        fixture::writeFile(dir + "/next/keru.dat", fixture::dataFileBytes(Ranges, Cities));
        ::setenv("PATH", (dir + "/next").c_str(), 1);
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(oldCwd.c_str()), 0);
        ::setenv("PATH", oldPath.c_str(), 1);
        ::rmdir((dir + "/keru.dat").c_str());
        ::unlink((dir + "/keru.dat").c_str());
        fixture::removeTree(dir);
    }
    std::string dir, oldCwd, oldPath;
};

TEST_F(RegularFileLocate, ACandidateThatIsNoRegularFileIsPassedOver) {
    ::alarm(10);
    for (Stand kind : Stands) {
        standIn(dir + "/keru.dat", kind);
        state = FormState{};
        ASSERT_EQ(locateDataFile(), LocateResult::Found) << static_cast<int>(kind);
        EXPECT_EQ(std::string(state.dataFilePath.data()), dir + "/next/keru.dat") << static_cast<int>(kind);
        EXPECT_EQ(state.zipRecordCount, 2);
        ::rmdir((dir + "/keru.dat").c_str());
    }
    ::alarm(0);
}

class RegularFileLookup : public harness::FormOnFile {};

TEST_F(RegularFileLookup, AFileReplacedByNoRegularFileGivesTheDataFileError) {
    ::alarm(10);
    for (Stand kind : Stands) {
        ::rmdir(path.c_str());
        ::unlink(path.c_str());  // else writing the next file would wait on the FIFO
        openForm(Ranges, Cities);
        harness::type("90210");
        EXPECT_EQ(harness::cityField(), "BEVERLY HILLS");
        standIn(path, kind);
        harness::type("00501");
        EXPECT_EQ(cells(CityRow, 37, 51), "DATA FILE ERROR") << static_cast<int>(kind);
        EXPECT_EQ(state.cityLength, 0);
    }
    ::rmdir(path.c_str());
    ::alarm(0);
}

}  // namespace
}  // namespace havrel
