// The data file replaced or rewritten while the form runs: every lookup and
// browse step answers from the file it opened, with that file's counts, or
// shows the data file error; never a record read with another file's counts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/form_state.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "postal/data_file.h"
#include "postal/data_format.h"
#include "postal/file_io.h"
#include "postal/lookups.h"
#include "support/fixture.h"
#include "support/form_harness.h"
#include "support/form_on_file.h"

namespace havrel {
namespace {

using harness::cells;
using harness::padded;
using harness::type;

const std::vector<fixture::City> Cities = {
    {"AK", "ANCHORAGE", 6}, {"CA", "BEVERLY HILLS", 5}, {"MA", "AGAWAM", 2},
    {"NY", "HOLTSVILLE", 1}, {"NY", "NEW YORK", 3},      {"TX", "AUSTIN", 4},
};
// Six ranges; the file the form starts on.
const std::vector<fixture::ZipRange> Ranges = {
    {501, 501, 4}, {1001, 1001, 3}, {10001, 10001, 5}, {73301, 73301, 6}, {90210, 90210, 2}, {99501, 99501, 1},
};

std::string startFile() { return fixture::dataFileBytes(Ranges, Cities); }

// The same cities with two ZIP codes fewer: every city record moves 18 bytes
// towards the start.
std::string smallerFile() {
    return fixture::dataFileBytes({{501, 501, 3}, {10001, 10001, 4}, {90210, 90210, 2}, {99501, 99501, 1}},
                                  {{"AK", "ANCHORAGE", 4}, {"CA", "BEVERLY HILLS", 3}, {"NY", "HOLTSVILLE", 1},
                                   {"NY", "NEW YORK", 2}, {"TX", "AUSTIN", 2}, {"WA", "SEATTLE", 2}});
}

// Two ZIP codes more, one of them new.
std::string largerFile() {
    return fixture::dataFileBytes({{501, 501, 4}, {1001, 1001, 3}, {2000, 2000, 3}, {10001, 10001, 5},
                                   {60601, 60601, 3}, {73301, 73301, 6}, {90210, 90210, 2}, {99501, 99501, 1}},
                                  Cities);
}

// The same counts and length, other names.
std::string sameSizeFile() {
    return fixture::dataFileBytes(Ranges, {{"AK", "JUNEAU", 6}, {"CA", "LOS ANGELES", 5}, {"MA", "BOSTON", 2},
                                           {"NY", "ALBANY", 1}, {"NY", "BUFFALO", 3}, {"TX", "DALLAS", 4}});
}

// Written beside the file and renamed over it, as keru build does.
void replaceByRename(const std::string& path, const std::string& bytes) {
    fixture::writeFile(path + ".new", bytes);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

// Truncated and written again under the same inode; its times then moved on,
// as a write in a later tick of the file system's clock leaves them.
void rewriteInPlace(const std::string& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    fixture::writeFile(path, bytes);
    timespec later[2] = {before.st_atim, before.st_mtim};
    later[1].tv_sec += 2;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
}

// A chmod of the file, repeated until its change time is seen to move (the
// file system's clock may not have ticked since the file was written); the
// bytes and the modification time stay as they were.
void changeModeOnly(const std::string& path) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    for (int attempt = 0; attempt < 400; ++attempt) {
        ASSERT_EQ(::chmod(path.c_str(), attempt % 2 ? 0644 : 0600), 0);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
            ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            return;
        }
        ::usleep(5000);
    }
    FAIL() << "the change time of " << path << " never moved";
}

class ReplacedDataFile : public harness::FormOnFile {
protected:
    void start() {
        openForm(Ranges, Cities);
        type("90210");
        ASSERT_EQ(harness::cityField(), "BEVERLY HILLS");
        ASSERT_EQ(state.currentCityIndex, 2);
    }

    void expectCity(const char* zip, const char* city, const char* stateText) {
        EXPECT_EQ(harness::zipField(), zip);
        EXPECT_EQ(harness::cityField(), city);
        EXPECT_EQ(harness::stateField(), stateText);
        EXPECT_EQ(cells(CityRow, 37, 54), padded(city, CityCapacity));
        EXPECT_EQ(cells(StateRow, 37, 38), stateText);
    }
    void expectMessage(const char* message) {
        EXPECT_EQ(cells(CityRow, 37, 54), padded(message, CityCapacity));
        EXPECT_EQ(cells(StateRow, 37, 38), "  ");
        EXPECT_EQ(state.cityLength, 0);
        EXPECT_EQ(state.stateLength, 0);
    }
};

TEST_F(ReplacedDataFile, AZipLookupAnswersFromTheFileItOpened) {
    struct Case {
        const char* why;
        std::string bytes;
        bool inPlace;
        const char* zip;
        const char* city;  // null: not found
        const char* stateText;
        std::int32_t zipCount;
        const char* cityOf501;  // what the next lookup, of 00501, shows
    };
    const Case cases[] = {
        {"two ZIP codes fewer", smallerFile(), false, "90210", "BEVERLY HILLS", "CA", 4, "HOLTSVILLE"},
        {"two ZIP codes fewer, one gone", smallerFile(), false, "01001", nullptr, "", 4, "HOLTSVILLE"},
        {"two ZIP codes more", largerFile(), false, "90210", "BEVERLY HILLS", "CA", 8, "HOLTSVILLE"},
        {"two ZIP codes more, a new one", largerFile(), false, "02000", "AGAWAM", "MA", 8, "HOLTSVILLE"},
        {"same length, renamed over", sameSizeFile(), false, "90210", "LOS ANGELES", "CA", 6, "ALBANY"},
        {"same length, rewritten in place", sameSizeFile(), true, "90210", "LOS ANGELES", "CA", 6, "ALBANY"},
        {"the same bytes again", startFile(), false, "00501", "HOLTSVILLE", "NY", 6, "HOLTSVILLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start();
        if (c.inPlace) {
            rewriteInPlace(path, c.bytes);
        } else {
            replaceByRename(path, c.bytes);
        }
        type(c.zip);
        if (c.city) {
            expectCity(c.zip, c.city, c.stateText);
        } else {
            expectMessage(NotFoundMessage);
            // Not a record number of the old file.
            EXPECT_EQ(state.currentCityIndex, 0);
        }
        EXPECT_EQ(state.zipRecordCount, c.zipCount);
        EXPECT_EQ(state.cityRecordCount, 6);
        // And the next lookup keeps to the new file.
        type("00501");
        expectCity("00501", c.cityOf501, "NY");
    }
}

TEST_F(ReplacedDataFile, AFileWithImpossibleCountsIsRefusedUntilASoundOneComes) {
    struct Case {
        const char* why;
        std::string bytes;
    };
    std::string cut = smallerFile();
    cut.resize(cut.size() - 30);  // shorter than its counts claim
    std::string noCities = smallerFile();
    noCities.replace(static_cast<std::size_t>(cityTableOffset(4)), 3, fixture::code(0));
    const Case cases[] = {
        {"cut short", cut},
        {"no cities", noCities},
        {"empty", ""},
        {"three bytes", "~~~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start();
        replaceByRename(path, c.bytes);
        for (const char* zip : {"90210", "00501"}) {
            type(zip);
            expectMessage(FileErrorMessage);
        }
        type("\t\tCA");
        type("B\r");
        EXPECT_EQ(cells(CityRow, 37, 54), padded(FileErrorMessage, CityCapacity));
        EXPECT_EQ(state.cityLength, 0);
        // The counts stay those of the file last taken up.
        EXPECT_EQ(state.zipRecordCount, 6);
        EXPECT_EQ(state.cityRecordCount, 6);

        replaceByRename(path, smallerFile());
        harness::pressExtended(console::scan::F10);
        type("90210");
        expectCity("90210", "BEVERLY HILLS", "CA");
        EXPECT_EQ(state.zipRecordCount, 4);
    }
}

TEST_F(ReplacedDataFile, ACityLookupSearchesTheNewFileWithItsCounts) {
    start();
    replaceByRename(path, smallerFile());
    harness::pressExtended(console::scan::F10);  // the city found is no prefix to type after
    type("\t\tWA");
    type("SEA\r");
    expectCity("10001", "SEATTLE", "WA");  // its first ZIP code: range 2 of the new file
    EXPECT_EQ(state.currentCityIndex, 6);
    EXPECT_EQ(state.cityRecordCount, 6);
    EXPECT_EQ(state.zipRecordCount, 4);
}

TEST_F(ReplacedDataFile, ABrowseStepOnANewFileStartsAtItsFirstCity) {
    for (std::uint8_t key : {console::scan::PageDown, console::scan::PageUp}) {
        SCOPED_TRACE(int(key));
        start();
        replaceByRename(path, sameSizeFile());
        harness::pressExtended(key);
        EXPECT_EQ(state.currentCityIndex, 1);
        expectCity("99501", "JUNEAU", "AK");
        harness::pressExtended(console::scan::PageDown);
        EXPECT_EQ(state.currentCityIndex, 2);
        expectCity("90210", "LOS ANGELES", "CA");
    }
    // A refused file: the error, and the step taken all the same, as for a
    // record that cannot be shown (the counts stay those held).
    start();
    replaceByRename(path, "~~~");
    harness::pressExtended(console::scan::PageDown);
    expectMessage(FileErrorMessage);
    EXPECT_EQ(state.currentCityIndex, 3);
    EXPECT_EQ(state.cityRecordCount, 6);
}

TEST_F(ReplacedDataFile, AChangeOfModeLeavesTheBrowsePositionWhereItWas) {
    start();
    changeModeOnly(path);
    harness::pressExtended(console::scan::PageDown);
    EXPECT_EQ(state.currentCityIndex, 3);
    expectCity("01001", "AGAWAM", "MA");

    type("10001");
    ASSERT_EQ(state.currentCityIndex, 5);
    changeModeOnly(path);
    harness::pressExtended(console::scan::PageUp);
    EXPECT_EQ(state.currentCityIndex, 4);
    expectCity("00501", "HOLTSVILLE", "NY");

    // A zip code not found after it leaves Next to go on from the city shown.
    start();
    changeModeOnly(path);
    type("00000");
    harness::pressExtended(console::scan::PageDown);
    EXPECT_EQ(state.currentCityIndex, 3);
    expectCity("01001", "AGAWAM", "MA");
}

TEST_F(ReplacedDataFile, TheSameFileIsOpenedAsItIsWithoutReadingItsCounts) {
    openForm(Ranges, Cities);
    // Counts other than the file's own stand as long as the file does: an
    // unchanged file is not read again, only looked at.
    state.cityRecordCount = 5;
    ASSERT_EQ(openDataFile(), DataFileOpen::Same);
    closeFile(state.dataFileHandle);
    EXPECT_EQ(state.cityRecordCount, 5);

    replaceByRename(path, startFile());
    state.currentCityIndex = 4;
    ASSERT_EQ(openDataFile(), DataFileOpen::TakenUp);
    closeFile(state.dataFileHandle);
    EXPECT_EQ(state.cityRecordCount, 6);
    EXPECT_EQ(state.currentCityIndex, 0);
    ASSERT_EQ(openDataFile(), DataFileOpen::Same);
    closeFile(state.dataFileHandle);

    fixture::removeTree(path);
    EXPECT_EQ(openDataFile(), DataFileOpen::Refused);
    EXPECT_EQ(state.dataFileHandle, -1);
}

}  // namespace
}  // namespace havrel
