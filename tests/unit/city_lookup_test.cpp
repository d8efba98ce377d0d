// The city and state lookup, typed through the state and city editors against
// small data files: which record it finds, what it shows and leaves in the
// state, and that its search stays inside the city table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/form_state.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "postal/code.h"
#include "postal/lookups.h"
#include "support/fixture.h"
#include "support/form_harness.h"
#include "support/form_on_file.h"

namespace havrel {
namespace {

using harness::cells;
using harness::padded;
using harness::type;
using harness::uniformAttribute;

class CityLookup : public harness::FormOnFile {
protected:
    // Types the state into its field, then the city and ENTER.
    static void lookUp(const std::string& stateText, const std::string& city) {
        type("\t\t" + stateText + city + "\r");
    }

    void expectMatchShown(const char* name, const char* stateText, const char* zip, std::int32_t record) {
        EXPECT_EQ(harness::cityField(), name);
        EXPECT_EQ(cells(CityRow, 37, 54), padded(name, 18));
        // The name's 18 cells and the spare one, which gets a zero.
        EXPECT_EQ(console::cellCharacter(55, CityRow), 0);
        EXPECT_EQ(uniformAttribute(CityRow, 37, 55), attr::FieldText);
        EXPECT_EQ(harness::stateField(), stateText);
        EXPECT_EQ(cells(StateRow, 37, 38), stateText);
        EXPECT_EQ(harness::zipField(), zip);
        EXPECT_EQ(std::string(state.zipText.data()), zip);
        EXPECT_EQ(cells(ZipRow, 37, 41), zip);
        EXPECT_EQ(uniformAttribute(ZipRow, 37, 41), attr::FieldText);
        EXPECT_EQ(state.currentCityIndex, record);
        EXPECT_EQ(state.focus, FocusCity);
        EXPECT_EQ(console::cursorColumn(), 37 + static_cast<int>(std::string(name).size()));
        EXPECT_EQ(console::cursorRow(), CityRow);
        EXPECT_EQ(uniformAttribute(ButtonRow, 30, 39), attr::Button);
        EXPECT_EQ(uniformAttribute(ButtonRow, 44, 49), attr::Button);
        EXPECT_EQ(console::currentAttribute(), attr::FieldText);
    }

    void expectNoMatchShown(const char* message, const char* stateText) {
        EXPECT_EQ(cells(CityRow, 37, 51), message);
        EXPECT_EQ(uniformAttribute(CityRow, 37, 51), attr::Message);
        EXPECT_EQ(state.cityLength, 0);
        EXPECT_EQ(harness::stateField(), stateText);
        EXPECT_EQ(state.zipLength, 0);
        EXPECT_EQ(cells(ZipRow, 37, 41), "     ");
        EXPECT_EQ(state.focus, FocusCity);
        EXPECT_EQ(console::cursorColumn(), 37);
        EXPECT_EQ(console::cursorRow(), CityRow);
        EXPECT_EQ(uniformAttribute(ButtonRow, 30, 39), attr::ButtonDisabled);
        EXPECT_EQ(uniformAttribute(ButtonRow, 44, 49), attr::ButtonDisabled);
        EXPECT_EQ(console::currentAttribute(), attr::FieldText);
    }
};

// Cities in file order (state, then name, letters without regard to case),
// nine of them: odd, so every probe lands on a record.
const std::vector<fixture::ZipRange> Ranges = {
    {501, 501, 3},     {10001, 10099, 7}, {10801, 10805, 5}, {12550, 12553, 6},
    {13000, 13000, 4}, {13417, 13417, 8}, {78701, 78799, 9}, {90210, 90212, 1},
};
const std::vector<fixture::City> Cities = {
    {"CA", "BEVERLY HILLS", 8},       // 1
    {"NY", "ABCDEFGHIJKLMNOPQR", 2},  // 2
    {"NY", "HOLTSVILLE", 1},          // 3
    {"NY", "NEW", 5},                 // 4
    {"NY", "NEW ROCHELLE", 3},        // 5
    {"NY", "new windsor", 4},         // 6, stored in lower case
    {"NY", "NEW YORK", 2},            // 7
    {"NY", "NEW YORK MILLS", 6},      // 8
    {"TX", "AUSTIN", 7},              // 9
};

TEST_F(CityLookup, FindsTheFirstRecordThatBeginsSo) {
    struct Case {
        const char* stateText;
        const char* typed;
        const char* name;
        const char* zip;
        std::int32_t record;
    };
    const Case cases[] = {
        {"NY", "NE", "NEW", "13000", 4},                // the first of several
        {"NY", "NEW ", "NEW", "13000", 4},              // its padding agrees with the space
        {"NY", "NEW R", "NEW ROCHELLE", "10801", 5},
        {"NY", "NEW W", "new windsor", "12550", 6},     // found by capitals, shown as stored
        {"NY", "NEW Y", "NEW YORK", "10001", 7},
        {"NY", "NEW YORK", "NEW YORK", "10001", 7},     // the full name before the longer one
        {"NY", "NEW YORK M", "NEW YORK MILLS", "13417", 8},
        {"NY", "HOLTSVILLE", "HOLTSVILLE", "00501", 3},  // leading zeros kept
        {"CA", "B", "BEVERLY HILLS", "90210", 1},       // the first record
        {"TX", "A", "AUSTIN", "78701", 9},              // the last record
        {"ny", "a", "ABCDEFGHIJKLMNOPQR", "10001", 2},  // typed in lower case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stateText) + " " + c.typed);
        openForm(Ranges, Cities);
        lookUp(c.stateText, c.typed);
        expectMatchShown(c.name, c.stateText[0] == 'n' ? "NY" : c.stateText, c.zip, c.record);
    }
}

TEST_F(CityLookup, AnEighteenLetterCityLooksUpWithoutEnter) {
    openForm(Ranges, Cities);
    type("\t\tNYABCDEFGHIJKLMNOPQR");
    expectMatchShown("ABCDEFGHIJKLMNOPQR", "NY", "10001", 2);
    // The field stays full: any key, even one it does not take, looks up again.
    type("1");
    expectMatchShown("ABCDEFGHIJKLMNOPQR", "NY", "10001", 2);
}

TEST_F(CityLookup, NothingMatchingShowsTheMessage) {
    struct Case {
        const char* stateText;
        const char* typed;
    };
    const Case cases[] = {
        {"NJ", "NEW"},    // a state with no record
        {"AA", "A"},      // before every record
        {"ZZ", "A"},      // after every record
        {"TX", "B"},      // after the last record of the last state
        {"NY", "NEWS"},   // between records
        {"NY", "NEW YORKS"},
        {"CA", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stateText) + " " + c.typed);
        openForm(Ranges, Cities);
        lookUp(c.stateText, c.typed);
        expectNoMatchShown("MATCH NOT FOUND", c.stateText);
        // The next city key starts a new text.
        type("X");
        EXPECT_EQ(harness::cityField(), "X");
    }
}

TEST_F(CityLookup, ALongerNameShownBeforeIsOverwritten) {
    openForm(Ranges, Cities);
    // Something in every city cell and the spare one, in another colour.
    console::setTextAttribute(attr::Message);
    console::setCursor(37, CityRow);
    console::printAtCursor("XXXXXXXXXXXXXXXXXXX");
    console::setTextAttribute(attr::FieldText);
    lookUp("NY", "NEW Y");
    expectMatchShown("NEW YORK", "NY", "10001", 7);
}

// A name that spells its number in letters (the city field takes no digits),
// so that names ascend with their numbers.
std::string numberName(std::int32_t i) {
    return {'C', static_cast<char>('A' + i / 676), static_cast<char>('A' + i / 26 % 26),
            static_cast<char>('A' + i % 26)};
}

// Cities of one state named after their number, with junk past the last
// record: a record that would match any "AA" key and names range 1.
std::string citiesWithJunkAfter(std::int32_t count) {
    std::vector<fixture::ZipRange> ranges = {{100, 100, 1}, {200, 200, 1}};
    std::vector<fixture::City> cities;
    for (std::int32_t i = 1; i <= count; ++i) cities.push_back({"AA", numberName(i), 2});
    return fixture::dataFileBytes(ranges, cities) + "AAZZZZZZZZZZZZZZZZZZ" + fixture::code(1) + "AA";
}

TEST_F(CityLookup, EveryRecordIsReachedAndNothingPastTheLast) {
    for (std::int32_t count : {1, 2, 3, 4, 8, 100, 101}) {
        SCOPED_TRACE(count);
        for (std::int32_t i = 1; i <= count; ++i) {
            openForm(citiesWithJunkAfter(count), 2, count);
            lookUp("AA", numberName(i));
            ASSERT_EQ(state.currentCityIndex, i);
            ASSERT_EQ(harness::cityField(), numberName(i));
            ASSERT_EQ(harness::zipField(), "00200");
        }
        // After every record: the junk past the end would match "AAZ".
        openForm(citiesWithJunkAfter(count), 2, count);
        lookUp("AA", "Z");
        expectNoMatchShown("MATCH NOT FOUND", "AA");
        // The last probe: record N2, or for even N2 the slot after it, which is
        // never read (the junk there is what would match).
        EXPECT_EQ(state.currentCityIndex, count % 2 == 0 ? count + 1 : count);
    }
}

TEST_F(CityLookup, AZipIndexNamingNoRecordIsNotFound) {
    for (std::int32_t badZip : {0, 3, 4000}) {
        SCOPED_TRACE(badZip);
        const std::vector<fixture::ZipRange> ranges = {{100, 199, 1}, {200, 299, 2}};
        const std::vector<fixture::City> cities = {{"AA", "FIRST", badZip}, {"AA", "SECOND", 2}};
        openForm(ranges, cities);
        lookUp("AA", "F");
        expectNoMatchShown("MATCH NOT FOUND", "AA");
        type("S\r");
        EXPECT_EQ(harness::cityField(), "SECOND");
    }
    // A range whose start is no five-digit code.
    std::string bytes = fixture::dataFileBytes({{100, 199, 1}, {200, 299, 1}}, {{"AA", "FIRST", 2}});
    bytes.replace(static_cast<std::size_t>(zipRecordOffset(2)), 3, fixture::code(100000));
    openForm(bytes, 2, 1);
    lookUp("AA", "F");
    expectNoMatchShown("MATCH NOT FOUND", "AA");
}

TEST_F(CityLookup, UnreadableFileShowsAnErrorNotAStaleCity) {
    openForm(Ranges, Cities);
    lookUp("NY", "NEW Y");
    fixture::removeTree(path);
    type("\b\b\b\b\b\b\b\bHOL\r");
    expectNoMatchShown("DATA FILE ERROR", "NY");

    // Shorter than its counts claim.
    openForm(fixture::dataFileBytes(Ranges, Cities), static_cast<std::int32_t>(Ranges.size()), 4000);
    lookUp("NY", "NEW");
    expectNoMatchShown("DATA FILE ERROR", "NY");
}

}  // namespace
}  // namespace havrel
