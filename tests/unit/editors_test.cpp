// The three field editors and form clearing, driven through the main loop's
// passes with queued keys and read back from the cell memory. The dispatch
// order of the loop (zip, city, state tested one after the other) is part of
// what is tested: an editor that moves the focus on hands the key over.
#include <gtest/gtest.h>

#include <string>

#include "app/form_state.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "support/fixture.h"
#include "support/form_harness.h"
#include "support/form_on_file.h"

namespace havrel {
namespace {

using harness::cells;
using harness::type;
using harness::uniformAttribute;

// Two cities and their ranges, enough for the editors' lookups to succeed
// or fail where a case needs it.
const std::vector<fixture::ZipRange> Ranges = {
    {10001, 10005, 2},
    {90210, 90211, 1},
};
// The last number of each entry is a position in the other table, counted from 1: Beverly Hills
// names range 2, which names city 1 in return. Both tables stay sorted, the cities by state and
// then name, because the lookups search by halving. Inserting an entry shifts the positions that
// the other table refers to.
const std::vector<fixture::City> Cities = {
    {"CA", "BEVERLY HILLS", 2},
    {"NY", "NEW YORK", 1},
};

// Each test begins with the form opened on the two small tables above. Form state and cell memory
// are global, so tests that run through several cases must also start the form afresh before each
// one.
class Editors : public harness::FormOnFile {
protected:
    void SetUp() override {
        FormOnFile::SetUp();
        openForm(Ranges, Cities);
    }
};

using harness::padded;

// Columns 30 to 39 hold the ten characters of "< Previous", and 44 to 49 the six of "Next >".
int previousLabelAttribute() { return uniformAttribute(ButtonRow, 30, 39); }
int nextLabelAttribute() { return uniformAttribute(ButtonRow, 44, 49); }

// Keys: \t Tab, \b backspace, \r ENTER. The expected texts are both what
// state holds (first length characters) and what the field's cells show.
struct EditCase {
    const char* what;
    const char* keys;
    const char* zip;
    const char* city;
    const char* stateText;
    std::int16_t focus;
    std::int16_t cursorColumn;
    std::int16_t cursorRow;
    int buttons;                      // attribute of both labels
    // Null means that the cells show the same text as the state. The two differ after a failed
    // lookup, when the message stands in the cells while the city length is 0.
    const char* cityCells = nullptr;  // when the cells show other than the city text
};

// Every case starts on an empty form with the focus on the zip field. Tab goes from zip to city to
// state and back to zip, so "\t\tN\t\tAB" types N into the state and AB into the city. The cursor
// stands at column 37 plus the length of the focused field: 13 letters of BEVERLY HILLS give 50, a
// full city of 18 gives 55. Where a city key moves the focus to the state, the state editor sees
// that same key in the same pass, which is how the 18th letter lands in both fields.
const EditCase EditCases[] = {
    // The zip field.
    {"four digits", "1234", "1234", "", "", FocusZip, 41, 12, attr::ButtonDisabled},
    {"fifth digit looks up", "90210", "90210", "BEVERLY HILLS", "CA", FocusZip, 42, 12, attr::Button},
    {"sixth digit starts anew", "902106", "6", "", "", FocusZip, 38, 12, attr::ButtonDisabled},
    {"backspace on a complete code", "90210\b", "9021", "", "", FocusZip, 41, 12, attr::ButtonDisabled},
    {"backspace on an empty field", "\b", "", "", "", FocusZip, 37, 12, attr::ButtonDisabled},
    {"letter on a complete code looks up again", "90210A", "90210", "BEVERLY HILLS", "CA", FocusZip, 42, 12,
     attr::Button},
    {"enter on a complete code looks up again", "90210\r", "90210", "BEVERLY HILLS", "CA", FocusZip, 42, 12,
     attr::Button},
    {"letters and spaces are no digits", "12 AB-", "12", "", "", FocusZip, 39, 12, attr::ButtonDisabled},
    {"a zip key forgets city and state", "\t\tNYAB\t\t1", "1", "", "", FocusZip, 38, 12, attr::ButtonDisabled},

    // The city field.
    {"lower case is raised", "\tnew york", "", "NEW YORK", "", FocusCity, 45, 14, attr::ButtonDisabled},
    {"digits and punctuation ignored, space kept", "\tA1-. B", "", "A B", "", FocusCity, 40, 14,
     attr::ButtonDisabled},
    {"backspace", "\tABC\b", "", "AB", "", FocusCity, 39, 14, attr::ButtonDisabled},
    {"backspace on an empty city", "\t\b", "", "", "", FocusCity, 37, 14, attr::ButtonDisabled},
    {"enter without a state goes to the state", "\tAB\r", "", "AB", "", FocusState, 37, 16, attr::ButtonDisabled},
    {"enter with half a state goes to its end", "\t\tN\t\tAB\r", "", "AB", "N", FocusState, 38, 16,
     attr::ButtonDisabled},
    {"enter with an empty city and a full state stays", "\t\tNY\r", "", "", "NY", FocusCity, 37, 14,
     attr::ButtonDisabled},
    {"18th letter with no state goes on to it", "\tABCDEFGHIJKLMNOPQR", "", "ABCDEFGHIJKLMNOPQR", "R", FocusState,
     38, 16, attr::ButtonDisabled},
    {"18th letter completes the state, no lookup", "\t\tN\t\tABCDEFGHIJKLMNOPQY", "", "ABCDEFGHIJKLMNOPQY", "NY",
     FocusCity, 55, 14, attr::ButtonDisabled},
    {"a full city keeps further letters out", "\tABCDEFGHIJKLMNOPQR\t\tT", "", "ABCDEFGHIJKLMNOPQR", "RT",
     FocusCity, 55, 14, attr::ButtonDisabled},
    {"a full city with a state looks up", "\t\tNYABCDEFGHIJKLMNOPQR", "", "", "NY", FocusCity, 37, 14,
     attr::ButtonDisabled, "MATCH NOT FOUND   "},  // no typed letter shows after the message
    {"enter with state and city looks up", "\t\tNYNEW Y\r", "10001", "NEW YORK", "NY", FocusCity, 45, 14,
     attr::Button},
    {"a city key blanks a found zip", "90210\t1", "", "BEVERLY HILLS", "CA", FocusCity, 50, 14,
     attr::ButtonDisabled},
    {"a city letter goes on from a found name", "90210\tX", "", "BEVERLY HILLSX", "CA", FocusCity, 51, 14,
     attr::ButtonDisabled},

    // The state field.
    {"second letter returns to the city", "\tAB\tny", "", "AB", "NY", FocusCity, 39, 14, attr::ButtonDisabled},
    {"digit on a half state is ignored", "\t\tN5", "", "", "N", FocusState, 38, 16, attr::ButtonDisabled},
    {"digit on a full state empties it", "\t\tNY\t5", "", "", "", FocusState, 37, 16, attr::ButtonDisabled},
    {"letter on a full state starts anew", "\t\tNY\tC", "", "", "C", FocusState, 38, 16, attr::ButtonDisabled},
    {"enter on a full state keeps it", "\t\tNY\t\r", "", "", "NY", FocusCity, 37, 14, attr::ButtonDisabled},
    {"backspace on a full state leaves one letter", "\t\tNY\t\b", "", "", "N", FocusState, 38, 16,
     attr::ButtonDisabled},
    {"a state key blanks a found zip", "90210\t\t\r", "", "BEVERLY HILLS", "CA", FocusCity, 50, 14,
     attr::ButtonDisabled},
    {"a state key on a found state empties it", "90210\t\t ", "", "BEVERLY HILLS", "", FocusState, 37, 16,
     attr::ButtonDisabled},
};

TEST_F(Editors, KeySequences) {
    for (const EditCase& c : EditCases) {
        SCOPED_TRACE(c.what);
        harness::freshForm();
        // The record counts come from the tables, so they follow when an entry is added.
        fixture::useDataFile(dir + "/keru.dat", static_cast<std::int32_t>(Ranges.size()),
                             static_cast<std::int32_t>(Cities.size()));
        type(c.keys);
        EXPECT_EQ(harness::zipField(), c.zip);
        EXPECT_EQ(harness::cityField(), c.city);
        EXPECT_EQ(harness::stateField(), c.stateText);
        // The padding makes the blank cells count: a digit left on the screen after a backspace
        // would fail here even with the state correct.
        EXPECT_EQ(cells(ZipRow, 37, 41), padded(c.zip, 5));
        EXPECT_EQ(state.focus, c.focus);
        EXPECT_EQ(console::cursorColumn(), c.cursorColumn);
        EXPECT_EQ(console::cursorRow(), c.cursorRow);
        EXPECT_EQ(previousLabelAttribute(), c.buttons);
        EXPECT_EQ(nextLabelAttribute(), c.buttons);
        // A message case compares all 18 cells, including the three blanks after the 15 characters
        // of the message.
        EXPECT_EQ(cells(CityRow, 37, 54), padded(c.cityCells ? c.cityCells : c.city, 18));
        EXPECT_EQ(cells(StateRow, 37, 38), padded(c.stateText, 2));
    }
}

// The state is complete before the city is typed, so the 18th letter triggers a lookup instead of
// moving the focus on.
TEST_F(Editors, FullCityWithStateRepeatsTheLookupAndStaysOnTheCity) {
    type("\t\tNYABCDEFGHIJKLMNOPQR");
    EXPECT_EQ(cells(CityRow, 37, 51), "MATCH NOT FOUND");
    EXPECT_EQ(uniformAttribute(CityRow, 37, 51), attr::Message);
    // The message is only in the cells. With length 0 the next letter becomes the first of a new
    // name and is not appended to the message.
    EXPECT_EQ(state.cityLength, 0);
    // After the message the next key starts a new city text.
    type("X");
    EXPECT_EQ(harness::cityField(), "X");
    EXPECT_EQ(state.focus, FocusCity);
}

TEST_F(Editors, FirstFourDigitsAndAnEmptyBackspaceLeaveTheButtonsAlone) {
    // Paint the labels enabled: a redraw by the editor would disable them.
    console::setTextAttribute(attr::Button);
    // Painted straight into the cells, behind the editors' back, so that the labels look enabled
    // although no lookup has succeeded. Any redraw by an editor then becomes visible.
    console::setCursor(30, ButtonRow);
    console::printAtCursor("< Previous");
    console::setCursor(44, ButtonRow);
    console::printAtCursor("Next >");
    // Puts back the attribute for typed text, which the painting above changed.
    console::setTextAttribute(attr::FieldText);
    // The backspace finds nothing to delete, and four digits neither complete a code nor change
    // one that was complete, so none of these keys may redraw the labels.
    type("\b1234");
    EXPECT_EQ(previousLabelAttribute(), attr::Button);
    EXPECT_EQ(nextLabelAttribute(), attr::Button);
    // This one does remove a digit, and that path redraws the labels as disabled.
    type("\b");
    EXPECT_EQ(previousLabelAttribute(), attr::ButtonDisabled);
    EXPECT_EQ(nextLabelAttribute(), attr::ButtonDisabled);
}

// Attribute of each cell of a field, as a string of hex pairs.
std::string attributes(int row, int first, int last) {
    std::string out;
    // Two hex digits, a space and the terminating zero.
    char pair[4];
    for (int column = first; column <= last; ++column) {
        std::snprintf(pair, sizeof pair, "%02X ", console::cellAttribute(column, row));
        out += pair;
    }
    return out;
}

// The pair must bring its own trailing space, as in "0E ", to match what attributes() builds.
std::string repeated(const char* pair, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += pair;
    return out;
}

// Blanking writes spaces but leaves the attributes, so the colours record what a cell held before.
// After "12\b\b" the field is empty, yet its first two cells are still 0E and the other three 0F.
TEST_F(Editors, BlankingKeepsColoursAndShownTextIsYellow) {
    struct Case {
        const char* what;
        const char* keys;
        int row, first, last;
        std::string text;
        std::string colours;
    };
    // 55555 lies in neither range, so the city row shows the 15 characters of the message in 0C.
    // Typing A then blanks the text and writes one cell in 0E, which leaves 14 cells in 0C and the
    // last three in their 0F.
    const Case cases[] = {
        {"typed digits", "12", ZipRow, 37, 41, "12   ", repeated("0E ", 2) + repeated("0F ", 3)},
        {"digits taken back", "12\b\b", ZipRow, 37, 41, "     ", repeated("0E ", 2) + repeated("0F ", 3)},
        {"a zip blanked by a city key", "123\tA", ZipRow, 37, 41, "     ",
         repeated("0E ", 3) + repeated("0F ", 2)},
        {"a message blanked by a city key", "55555\tA", CityRow, 37, 54, padded("A", 18),
         repeated("0E ", 1) + repeated("0C ", 14) + repeated("0F ", 3)},
        {"a message blanked by a zip key", "55555\b", CityRow, 37, 54, padded("", 18),
         repeated("0C ", 15) + repeated("0F ", 3)},
        {"a found state blanked by a state key", "90210\t\t5", StateRow, 37, 38, "  ", "0E 0E "},
        {"typed state", "\t\tN", StateRow, 37, 38, "N ", "0E 0F "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::freshForm();
        fixture::useDataFile(dir + "/keru.dat", static_cast<std::int32_t>(Ranges.size()),
                             static_cast<std::int32_t>(Cities.size()));
        type(c.keys);
        EXPECT_EQ(cells(c.row, c.first, c.last), c.text);
        EXPECT_EQ(attributes(c.row, c.first, c.last), c.colours);
        // Messages and labels are drawn in other attributes, so each path has to end with the one
        // for typed text, or the next key would appear in the wrong colour.
        EXPECT_EQ(console::currentAttribute(), attr::FieldText);
    }
}

TEST_F(Editors, ClearFormEmptiesEverythingAndDisablesTheButtons) {
    // The four inputs leave the form in different conditions: found by zip, found by state and
    // city, half a city and half a state. Between them the focus is on each of the three fields
    // when the form is cleared.
    for (const char* keys : {"90210", "\t\tNYNEW Y\r", "\tAB", "\t\tN"}) {
        SCOPED_TRACE(keys);
        harness::freshForm();
        fixture::useDataFile(dir + "/keru.dat", static_cast<std::int32_t>(Ranges.size()),
                             static_cast<std::int32_t>(Cities.size()));
        type(keys);
        // F10 has no character of its own, so it goes in as a scan code and not through type().
        harness::pressExtended(console::scan::F10);
        // The lengths decide what a field holds, so zero is enough to empty it; the cells are
        // checked separately below.
        EXPECT_EQ(state.zipLength, 0);
        EXPECT_EQ(state.cityLength, 0);
        EXPECT_EQ(state.stateLength, 0);
        EXPECT_EQ(state.focus, FocusZip);
        EXPECT_EQ(cells(ZipRow, 37, 41), "     ");
        EXPECT_EQ(cells(CityRow, 37, 54), padded("", 18));
        EXPECT_EQ(cells(StateRow, 37, 38), "  ");
        EXPECT_EQ(console::cursorColumn(), 37);
        EXPECT_EQ(console::cursorRow(), ZipRow);
        EXPECT_EQ(previousLabelAttribute(), attr::ButtonDisabled);
        EXPECT_EQ(nextLabelAttribute(), attr::ButtonDisabled);
    }
}

}  // namespace
}  // namespace havrel
