// Stepping through the cities: what each step shows, when it is refused, the
// look of the two buttons afterwards, and one step per held click.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/keyboard.h"
#include "console/mouse_driver.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "form/nav_buttons.h"
#include "postal/code.h"
#include "postal/lookups.h"
#include "support/fixture.h"
#include "support/form_harness.h"
#include "support/form_on_file.h"

namespace havrel {
namespace {

using harness::cells;
using harness::uniformAttribute;

struct Shown {
    const char* state;
    const char* name;
    const char* zip;
};

// Four cities in file order, one with an 18-character name and two whose
// first ZIP codes need leading zeros.
const Shown Cities[] = {
    {"AK", "ANCHORAGE", "99501"},
    {"AR", "NORTH LITTLE ROCKS", "72114"},
    {"MA", "AGAWAM", "01001"},
    {"NY", "HOLTSVILLE", "00501"},
};
constexpr std::int32_t CityCount = 4;
constexpr std::int32_t ZipCount = 4;

std::string fixtureBytes(std::int32_t agawamZipIndex = 2) {
    return fixture::dataFileBytes(
        {{501, 544, 4}, {1001, 1013, 3}, {72114, 72120, 2}, {99501, 99524, 1}},
        {{"AK", "ANCHORAGE", 4}, {"AR", "NORTH LITTLE ROCKS", 3}, {"MA", "AGAWAM", agawamZipIndex}, {"NY", "HOLTSVILLE", 1}});
}

// One reading of the scripted mouse on the button row.
harness::MouseStep onButtonRow(int buttons, int column) {
    return {static_cast<std::int16_t>(buttons), static_cast<std::int16_t>(column), static_cast<std::int16_t>(ButtonRow - 1)};
}

int previousLook() { return uniformAttribute(ButtonRow, 30, 39); }
int nextLook() { return uniformAttribute(ButtonRow, 44, 49); }

std::string padded(const char* name) { return harness::padded(name, CityCapacity); }

bool isLabelCell(int column, int row) {
    return row == ButtonRow && ((column >= 30 && column <= 39) || (column >= 44 && column <= 49));
}

// The cells outside the two labels that differ from a saved screen, and the
// cursor if it moved: empty when only the labels changed.
std::string changesOutsideLabels(const console::ScreenImage& before, int cursorColumn, int cursorRow) {
    std::string out;
    for (int row = 1; row <= console::ScreenRows; ++row) {
        for (int column = 1; column <= console::ScreenColumns; ++column) {
            std::size_t at = console::cellOffset(column, row);
            if (isLabelCell(column, row)) continue;
            if (console::screenCells()[at] != before[at] || console::screenCells()[at + 1] != before[at + 1])
                out += "(" + std::to_string(column) + "," + std::to_string(row) + ")";
        }
    }
    if (console::cursorColumn() != cursorColumn || console::cursorRow() != cursorRow) out += " cursor";
    return out;
}

class Browse : public harness::FormOnFile {
protected:
    // A fresh form on the fixture file, or on bytes of a test's own.
    void start(bool withMouse = false, const std::string& bytes = fixtureBytes()) {
        openForm(bytes, ZipCount, CityCount, withMouse);
    }

    // As after a lookup that found record `index`: a complete ZIP code on
    // the form and the browse position there.
    void browsingAt(std::int32_t index, std::int16_t focus = FocusZip) {
        std::memcpy(state.zipText.data(), "12345", 6);
        state.zipLength = ZipCapacity;
        console::setCursor(FieldColumn, ZipRow);
        console::printAtCursor("12345");
        state.currentCityIndex = index;
        state.focus = focus;
    }

    void expectShows(const Shown& city) {
        EXPECT_EQ(cells(CityRow, 37, 54), padded(city.name));
        EXPECT_EQ(uniformAttribute(CityRow, 37, 54), attr::FieldText);
        EXPECT_EQ(cells(StateRow, 37, 38), city.state);
        EXPECT_EQ(cells(ZipRow, 37, 41), city.zip);
        EXPECT_EQ(harness::cityField(), city.name);
        EXPECT_EQ(harness::stateField(), city.state);
        EXPECT_EQ(harness::zipField(), city.zip);
        EXPECT_EQ(state.zipText[ZipCapacity], 0);
        // The cell after each text belongs to the cursor and is never written.
        EXPECT_EQ(cells(CityRow, 55, 55), " ");
        EXPECT_EQ(console::cellAttribute(55, CityRow), attr::EmptyField);
        EXPECT_EQ(console::cellAttribute(42, ZipRow), attr::EmptyField);
        EXPECT_EQ(console::cellAttribute(39, StateRow), attr::EmptyField);
    }
};

TEST_F(Browse, EachKeyStepsOrIsRefusedAtTheEnds) {
    struct Case {
        std::int32_t from;
        std::uint8_t key;
        std::int32_t to;      // browse position afterwards
        bool shown;           // a record is shown (else the step is refused)
        int previous, next;   // the labels' looks afterwards
    };
    const Case cases[] = {
        {2, console::scan::PageUp, 1, true, attr::Button, attr::Button},
        {3, console::scan::Up, 2, true, attr::Button, attr::Button},
        {4, console::scan::Left, 3, true, attr::Button, attr::Button},
        {1, console::scan::PageDown, 2, true, attr::Button, attr::Button},
        {2, console::scan::Down, 3, true, attr::Button, attr::Button},
        {3, console::scan::Right, 4, true, attr::Button, attr::Button},  // the last, still both enabled
        {0, console::scan::PageDown, 1, true, attr::Button, attr::Button},
        // After a city lookup that ran off the end of the file.
        {CityCount + 1, console::scan::PageUp, CityCount, true, attr::Button, attr::Button},
        {1, console::scan::PageUp, 1, false, attr::ButtonDisabled, attr::Button},
        {1, console::scan::Left, 1, false, attr::ButtonDisabled, attr::Button},
        {0, console::scan::Up, 0, false, attr::ButtonDisabled, attr::Button},
        {CityCount, console::scan::PageDown, CityCount, false, attr::Button, attr::ButtonDisabled},
        {CityCount, console::scan::Right, CityCount, false, attr::Button, attr::ButtonDisabled},
        {CityCount + 1, console::scan::Down, CityCount + 1, false, attr::Button, attr::ButtonDisabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << int(c.key));
        start();
        browsingAt(c.from);
        // Something longer than any name, so every cell a step writes shows.
        console::setCursor(FieldColumn, CityRow);
        console::printAtCursor("##################");
        if (c.shown) {
            harness::pressExtended(c.key);
            expectShows(Cities[c.to - 1]);
        } else {
            // A refused step reads nothing: without the file it still
            // changes nothing but the labels.
            std::remove(path.c_str());
            console::setCursor(42, ZipRow);
            console::ScreenImage before = console::screenCells();
            harness::pressExtended(c.key);
            EXPECT_EQ(changesOutsideLabels(before, 42, ZipRow), "");
            EXPECT_EQ(harness::zipField(), "12345");
        }
        EXPECT_EQ(state.currentCityIndex, c.to);
        EXPECT_EQ(previousLook(), c.previous);
        EXPECT_EQ(nextLook(), c.next);
        EXPECT_EQ(console::currentAttribute(), attr::FieldText);
    }
}

TEST_F(Browse, ToTheLastAndBackShowsEveryCityInTurn) {
    start();
    browsingAt(0);
    for (std::int32_t index = 1; index <= CityCount; ++index) {
        harness::pressExtended(console::scan::PageDown);
        SCOPED_TRACE(index);
        expectShows(Cities[index - 1]);
    }
    harness::pressExtended(console::scan::PageDown);
    EXPECT_EQ(state.currentCityIndex, CityCount);
    EXPECT_EQ(nextLook(), attr::ButtonDisabled);
    for (std::int32_t index = CityCount - 1; index >= 1; --index) {
        harness::pressExtended(console::scan::PageUp);
        SCOPED_TRACE(index);
        expectShows(Cities[index - 1]);
        EXPECT_EQ(previousLook(), attr::Button);
        EXPECT_EQ(nextLook(), attr::Button);
    }
}

TEST_F(Browse, WithoutACompleteZipCodeOnlyTheLabelsChange) {
    struct Case {
        const char* typed;  // from a fresh form
        std::uint8_t key;
    };
    const Case cases[] = {
        {"\t\tN", console::scan::PageDown},  // a state being typed
        {"\tSPR", console::scan::PageUp},    // a city being typed
        {"1234", console::scan::Down},       // four digits
        {"1234", console::scan::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        start();
        state.currentCityIndex = 2;
        harness::type(c.typed);
        drawNavButtons(NavBoth);
        std::remove(path.c_str());
        console::ScreenImage before = console::screenCells();
        int column = console::cursorColumn(), row = console::cursorRow();
        FormState kept = state;
        harness::pressExtended(c.key);
        EXPECT_EQ(changesOutsideLabels(before, column, row), "");
        EXPECT_EQ(previousLook(), attr::ButtonDisabled);
        EXPECT_EQ(nextLook(), attr::ButtonDisabled);
        EXPECT_EQ(state.currentCityIndex, 2);
        EXPECT_EQ(state.zipLength, kept.zipLength);
        EXPECT_EQ(state.cityLength, kept.cityLength);
        EXPECT_EQ(state.stateLength, kept.stateLength);
        EXPECT_EQ(state.focus, kept.focus);
    }
}

TEST_F(Browse, AfterAZipCodeNotFoundAtStartUpNextShowsTheFirstCity) {
    start();
    harness::type("12345");
    ASSERT_EQ(cells(CityRow, 37, 51), NotFoundMessage);
    ASSERT_EQ(state.currentCityIndex, 0);
    harness::pressExtended(console::scan::PageUp);
    EXPECT_EQ(state.currentCityIndex, 0);
    EXPECT_EQ(previousLook(), attr::ButtonDisabled);
    EXPECT_EQ(nextLook(), attr::Button);
    harness::pressExtended(console::scan::PageDown);
    EXPECT_EQ(state.currentCityIndex, 1);
    expectShows(Cities[0]);
}

TEST_F(Browse, TheCursorEndsInTheFocusedField) {
    struct Case {
        std::int16_t focus;
        std::int32_t from;  // the step shows the record after it
        int column, row;
    };
    const Case cases[] = {
        {FocusZip, 0, 42, 12},
        {FocusCity, 0, 37 + 9, 14},    // ANCHORAGE
        {FocusCity, 1, 37 + 18, 14},   // a full name: on the field's last cell
        {FocusState, 0, 39, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "focus " << c.focus << " from " << c.from);
        start();
        browsingAt(c.from, c.focus);
        console::setCursor(1, 1);
        browseNext();
        EXPECT_EQ(console::cursorColumn(), c.column);
        EXPECT_EQ(console::cursorRow(), c.row);
        // And where the main loop's own pass leaves it after a key.
        browsingAt(c.from, c.focus);
        harness::pressExtended(console::scan::Right);
        EXPECT_EQ(console::cursorColumn(), c.column);
        EXPECT_EQ(console::cursorRow(), c.row);
        EXPECT_EQ(state.focus, c.focus);
    }
}

TEST_F(Browse, ARecordThatCannotBeShownGivesTheFileErrorAndNoStaleCity) {
    struct Case {
        const char* why;
        std::string bytes;
        bool removeFile;
    };
    std::string truncated = fixtureBytes();
    truncated.resize(static_cast<std::size_t>(cityRecordOffset(ZipCount, 3) + 10));  // inside AGAWAM's name
    std::string startTooHigh = fixtureBytes();
    // The range AGAWAM names starts above 99999: no ZIP code.
    startTooHigh.replace(static_cast<std::size_t>(zipRecordOffset(2)), 3, fixture::code(100000));
    const Case cases[] = {
        {"no file", fixtureBytes(), true},
        {"short record", truncated, false},
        {"zip index 0", fixtureBytes(0), false},
        {"zip index past the last", fixtureBytes(ZipCount + 1), false},
        {"range start above 99999", startTooHigh, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start(false, c.bytes);
        // NORTH LITTLE ROCKS is on the form when the next step fails.
        browsingAt(1, FocusCity);
        harness::pressExtended(console::scan::PageDown);
        ASSERT_EQ(harness::cityField(), Cities[1].name);
        if (c.removeFile) std::remove(path.c_str());
        // As an earlier refusal would leave them: the step that fails is no
        // refusal and must not keep that look.
        drawNavButtons(NavNone);
        harness::pressExtended(console::scan::PageDown);
        EXPECT_EQ(cells(CityRow, 37, 54), padded(FileErrorMessage));
        EXPECT_EQ(uniformAttribute(CityRow, 37, 51), attr::Message);
        EXPECT_EQ(cells(StateRow, 37, 38), "  ");
        EXPECT_EQ(state.cityLength, 0);
        EXPECT_EQ(state.stateLength, 0);
        EXPECT_EQ(console::cursorColumn(), FieldColumn);
        EXPECT_EQ(console::cursorRow(), CityRow);
        EXPECT_EQ(console::currentAttribute(), attr::FieldText);
        EXPECT_EQ(previousLook(), attr::Button);
        EXPECT_EQ(nextLook(), attr::Button);
    }
}

TEST_F(Browse, AHeldClickStepsOnceAndReturnsOnlyAfterTheRelease) {
    struct Case {
        std::int16_t column;  // 0-based, on row 17
        std::int32_t from, to;
    };
    const Case cases[] = {
        {45, 1, 2},  // "Next >"
        {42, 1, 2},  // its first cell
        {30, 3, 2},  // "< Previous"
    };
    constexpr int HeldPolls = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        start(true);
        browsingAt(c.from);
        std::vector<harness::MouseStep> steps(HeldPolls, onButtonRow(console::ButtonLeft, c.column));
        steps.push_back(onButtonRow(0, c.column));
        harness::scriptMouse(steps);
        int before = harness::mouseReads();
        runPass();
        EXPECT_EQ(harness::mouseReads() - before, HeldPolls + 1);
        EXPECT_EQ(state.currentCityIndex, c.to);
        expectShows(Cities[c.to - 1]);
        for (int pass = 0; pass < 3; ++pass) runPass();
        EXPECT_EQ(state.currentCityIndex, c.to);
    }
}

TEST_F(Browse, AHeldClickOnARecordThatCannotBeShownStillWaitsForTheRelease) {
    start(true, fixtureBytes(0));
    browsingAt(2);
    std::vector<harness::MouseStep> steps(50, onButtonRow(console::ButtonLeft, 45));
    steps.push_back(onButtonRow(0, 45));
    harness::scriptMouse(steps);
    runPass();
    EXPECT_EQ(harness::mouseReads(), 51);
    EXPECT_EQ(state.currentCityIndex, 3);
    EXPECT_EQ(cells(CityRow, 37, 51), FileErrorMessage);
    EXPECT_EQ(state.mouseLeftDown, 0);
}

TEST_F(Browse, HoldingLeftAndMiddleWhileAStepWaitsStaysFlatAndClearsTheForm) {
    start(true);
    browsingAt(1);
    // The left press starts the step; the middle joins while it waits.
    constexpr int HeldPolls = 100000;
    std::vector<harness::MouseStep> steps;
    steps.push_back(onButtonRow(console::ButtonLeft, 45));
    steps.insert(steps.end(), HeldPolls, onButtonRow(console::ButtonLeft | console::ButtonMiddle, 45));
    steps.push_back(onButtonRow(0, 45));
    harness::scriptMouse(steps);
    runPass();
    EXPECT_GE(harness::mouseReads(), HeldPolls + 2);
    EXPECT_LT(harness::mouseStackSpread(), 16 * 1024);
    EXPECT_EQ(state.currentCityIndex, 2);
    EXPECT_EQ(state.zipLength, 0);
    EXPECT_EQ(state.cityLength, 0);
    EXPECT_EQ(state.stateLength, 0);
    EXPECT_EQ(cells(CityRow, 37, 54), std::string(18, ' '));
    EXPECT_EQ(cells(ZipRow, 37, 41), "     ");
    EXPECT_EQ(previousLook(), attr::ButtonDisabled);
    EXPECT_EQ(nextLook(), attr::ButtonDisabled);
    EXPECT_EQ(state.mouseLeftDown, 0);
    EXPECT_NE(state.lastKey, console::KeyEscape);
}

}  // namespace
}  // namespace havrel
