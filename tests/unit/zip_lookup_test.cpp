// The zip lookup, typed through the zip editor against small data files:
// what it shows, what it leaves in the state, and which records its search
// can reach.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/form_state.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "postal/code.h"
#include "support/fixture.h"
#include "support/form_harness.h"
#include "support/form_on_file.h"

namespace havrel {
namespace {

using harness::cells;
using harness::padded;
using harness::type;
using harness::uniformAttribute;

std::string fiveDigits(std::int32_t zip) {
    char text[8];
    std::snprintf(text, sizeof text, "%05d", static_cast<int>(zip));
    return text;
}

class ZipLookup : public harness::FormOnFile {
protected:
    // What the form holds after a lookup that found nothing, or could not read.
    void expectNoMatchShown(const char* message, std::int32_t previousCity) {
        EXPECT_EQ(cells(CityRow, 37, 51), message);
        EXPECT_EQ(uniformAttribute(CityRow, 37, 51), attr::Message);
        EXPECT_EQ(state.cityLength, 0);
        EXPECT_EQ(state.stateLength, 0);
        EXPECT_EQ(cells(StateRow, 37, 38), "  ");
        EXPECT_EQ(state.zipLength, 5);
        EXPECT_EQ(state.focus, FocusZip);
        EXPECT_EQ(state.currentCityIndex, previousCity);
        EXPECT_EQ(uniformAttribute(ButtonRow, 30, 39), attr::ButtonDisabled);
        EXPECT_EQ(uniformAttribute(ButtonRow, 44, 49), attr::ButtonDisabled);
        EXPECT_EQ(console::currentAttribute(), attr::FieldText);
    }

};

// Five ranges (odd: the last two are the ones a halving search from N1 / 2
// fails to reach) with gaps between them.
const std::vector<fixture::ZipRange> Ranges = {
    {501, 501, 3},      // Holtsville: leading zeros
    {10000, 10099, 2},  // an 18-character name
    {90210, 90212, 1},
    {95000, 95000, 4},  // a name of spaces only
    {99990, 99999, 5},  // the last record
};
const std::vector<fixture::City> Cities = {
    {"CA", "BEVERLY HILLS", 3},
    {"NY", "ABCDEFGHIJKLMNOPQR", 2},
    {"NY", "HOLTSVILLE", 1},
    {"TX", "", 4},
    {"TX", "SAN  ANTONIO", 5},
};

TEST_F(ZipLookup, FindsTheRangeHoldingTheCode) {
    struct Case {
        const char* zip;
        const char* city;
        const char* stateText;
        std::int32_t cityIndex;
    };
    const Case cases[] = {
        {"00501", "HOLTSVILLE", "NY", 3},
        {"10000", "ABCDEFGHIJKLMNOPQR", "NY", 2},  // a range's start
        {"10099", "ABCDEFGHIJKLMNOPQR", "NY", 2},  // and its end
        {"90211", "BEVERLY HILLS", "CA", 1},
        {"95000", "", "TX", 4},
        {"99990", "SAN  ANTONIO", "TX", 5},  // inner spaces stay
        {"99999", "SAN  ANTONIO", "TX", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zip);
        openForm(Ranges, Cities);
        type(c.zip);
        EXPECT_EQ(harness::cityField(), c.city);
        EXPECT_EQ(harness::stateField(), c.stateText);
        EXPECT_EQ(cells(CityRow, 37, 54), padded(c.city, 18));
        EXPECT_EQ(cells(StateRow, 37, 38), c.stateText);
        EXPECT_EQ(uniformAttribute(StateRow, 37, 38), attr::FieldText);
        // Only the name is written: the cells past it keep the field's colour.
        const int length = static_cast<int>(std::string(c.city).size());
        if (length > 0) {
            EXPECT_EQ(uniformAttribute(CityRow, 37, 36 + length), attr::FieldText);
        }
        if (length < 18) {
            EXPECT_EQ(uniformAttribute(CityRow, 37 + length, 54), attr::EmptyField);
        }
        EXPECT_EQ(state.currentCityIndex, c.cityIndex);
        EXPECT_EQ(harness::zipField(), c.zip);
        EXPECT_EQ(cells(ZipRow, 37, 41), c.zip);
        EXPECT_EQ(state.focus, FocusZip);
        EXPECT_EQ(console::cursorColumn(), 42);
        EXPECT_EQ(console::cursorRow(), ZipRow);
        EXPECT_EQ(uniformAttribute(ButtonRow, 30, 39), attr::Button);
        EXPECT_EQ(uniformAttribute(ButtonRow, 44, 49), attr::Button);
        EXPECT_EQ(console::currentAttribute(), attr::FieldText);
    }
}

TEST_F(ZipLookup, CodesOutsideEveryRangeAreNotFound) {
    for (const char* zip : {"00000", "00500", "00502", "10100", "90209", "90213", "94999", "95001", "99989"}) {
        SCOPED_TRACE(zip);
        openForm(Ranges, Cities);
        // A found city first: the failed lookup must leave its index alone.
        type("90210");
        type(zip);
        expectNoMatchShown("MATCH NOT FOUND", 1);
        EXPECT_EQ(harness::zipField(), zip);
    }
}

TEST_F(ZipLookup, AShorterNameReplacesALongerOne) {
    openForm(Ranges, Cities);
    type("10000");
    type("90210");
    EXPECT_EQ(cells(CityRow, 37, 54), padded("BEVERLY HILLS", 18));
    EXPECT_EQ(harness::cityField(), "BEVERLY HILLS");
}

// N1 ranges of ten codes each, 100 apart, each with a city of its own.
void ladder(std::int32_t count, std::vector<fixture::ZipRange>& ranges, std::vector<fixture::City>& cities) {
    ranges.clear();
    cities.clear();
    for (std::int32_t i = 1; i <= count; ++i) {
        ranges.push_back({i * 100, i * 100 + 9, i});
        char name[16];
        std::snprintf(name, sizeof name, "CITY %03d", static_cast<int>(i));
        cities.push_back({"AA", name, i});
    }
}

TEST_F(ZipLookup, EveryRecordIsReachedWhateverTheCount) {
    for (std::int32_t count : {2, 3, 4, 5, 7, 100, 101, 128, 999}) {
        SCOPED_TRACE(count);
        std::vector<fixture::ZipRange> ranges;
        std::vector<fixture::City> cities;
        ladder(count, ranges, cities);
        openForm(ranges, cities);
        for (std::int32_t i = 1; i <= count; ++i) {
            for (std::int32_t zip : {i * 100, i * 100 + 9}) {
                type(fiveDigits(zip));
                ASSERT_EQ(state.currentCityIndex, i) << zip;
                char name[16];
                std::snprintf(name, sizeof name, "CITY %03d", static_cast<int>(i));
                ASSERT_EQ(harness::cityField(), name) << zip;
            }
            // The gaps on either side.
            for (std::int32_t zip : {i * 100 - 1, i * 100 + 10}) {
                type(fiveDigits(zip));
                ASSERT_EQ(cells(CityRow, 37, 51), "MATCH NOT FOUND") << zip;
                ASSERT_EQ(state.cityLength, 0) << zip;
            }
        }
    }
}

// Bytes that a probe of slot 0 or of the slot past N1 would take for a range
// holding every code, naming city 1: a search that strays there finds it.
TEST_F(ZipLookup, NeverProbesTheCountSlots) {
    const std::vector<fixture::ZipRange> ranges = {{200, 300, 2}, {400, 500, 2}, {600, 700, 2}, {800, 900, 2}};
    const std::vector<fixture::City> cities = {{"AA", "TRAP", 1}, {"BB", "REAL", 1}};
    std::string bytes = fixture::dataFileBytes(ranges, cities);
    // Slot 0: the count N1 = 4 reads as a start, bytes 3..8 as end and city.
    bytes.replace(3, 6, fixture::code(99999) + fixture::code(1));
    // The slot past N1: the count N2 = 2 as a start, then end and city.
    const std::size_t pastEnd = static_cast<std::size_t>(cityTableOffset(4));
    bytes.replace(pastEnd + 3, 6, fixture::code(99999) + fixture::code(1));
    for (const char* zip : {"00005", "00100", "00950", "99999", "00550"}) {
        SCOPED_TRACE(zip);
        openForm(bytes, 4, 2);
        type(zip);
        expectNoMatchShown("MATCH NOT FOUND", 0);
    }
    openForm(bytes, 4, 2);
    type("00900");
    EXPECT_EQ(harness::cityField(), "REAL");
}

TEST_F(ZipLookup, AnIndexNamingNoRecordIsNotFound) {
    for (std::int32_t badCity : {0, 3, 5000}) {
        SCOPED_TRACE(badCity);
        const std::vector<fixture::ZipRange> ranges = {{100, 199, badCity}, {200, 299, 1}};
        const std::vector<fixture::City> cities = {{"AA", "FIRST", 1}, {"AA", "SECOND", 2}};
        openForm(ranges, cities);
        type("00150");
        expectNoMatchShown("MATCH NOT FOUND", 0);
        type("00250");
        EXPECT_EQ(harness::cityField(), "FIRST");
    }
}

TEST_F(ZipLookup, UnreadableFileShowsAnErrorNotAStaleCity) {
    // Deleted while the form is open: the lookup before it succeeded.
    openForm(Ranges, Cities);
    type("90210");
    fixture::removeTree(path);
    type("00501");
    expectNoMatchShown("DATA FILE ERROR", 1);
    EXPECT_EQ(cells(CityRow, 52, 54), "   ");

    // Shorter than its counts claim: the probes fall past the end.
    openForm(fixture::dataFileBytes(Ranges, Cities), 2000, 5);
    type("90210");
    expectNoMatchShown("DATA FILE ERROR", 0);

    // Cut inside the city record the range names.
    std::string bytes = fixture::dataFileBytes(Ranges, Cities);
    bytes.resize(static_cast<std::size_t>(cityRecordOffset(5, 3) + 10));
    openForm(bytes, 5, 5);
    type("00501");
    expectNoMatchShown("DATA FILE ERROR", 0);
}

}  // namespace
}  // namespace havrel
