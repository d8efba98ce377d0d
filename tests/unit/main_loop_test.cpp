// The loop's dispatch: key tables, Tab, the three focus tests, the cursor,
// the mouse hit zones and the end.
#include <gtest/gtest.h>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "support/form_harness.h"

namespace havrel {
namespace {

using harness::freshForm;
using harness::type;

// Cursor positions count from 1, while the mouse cells scripted below count from 0: the zip
// field's first cell is cursor 37, 12 but mouse cell 36, 11.
void expectCursor(int column, int row) {
    EXPECT_EQ(console::cursorColumn(), column);
    EXPECT_EQ(console::cursorRow(), row);
}

TEST(MainLoop, StartsInTheZipFieldWithTheStandingAttribute) {
    freshForm();
    expectCursor(37, 12);
    EXPECT_EQ(console::currentAttribute(), 0x0E);
    EXPECT_EQ(state.lastKey, 0);
}

TEST(MainLoop, KeysReachTheEditorsRaisedOnlyFromLowerCaseLetters) {
    freshForm();
    state.focus = FocusCity;
    type("new york");
    EXPECT_EQ(harness::cityField(), "NEW YORK");
    type("1-");  // not a city character, but it still reaches the editor
    EXPECT_EQ(state.lastKey, '-');
    // A code above 127 must come back as 200, not as a negative number, and must leave the city
    // text alone.
    console::pushKey(200);
    harness::runUntilKeysRead();
    EXPECT_EQ(state.lastKey, 200);
    EXPECT_EQ(harness::cityField(), "NEW YORK");
}

TEST(MainLoop, ExtendedKeysKeepTheirSecondCodeAndNeverReachAnEditor) {
    freshForm();
    state.focus = FocusCity;
    type("AB");
    harness::pressExtended('a');  // an unknown scan code that is also a letter's code
    // The second code lands in lastKey, yet the field stays "AB"; had the city editor taken it,
    // the raised letter would have made it "ABA".
    EXPECT_EQ(state.lastKey, 'a');
    EXPECT_EQ(harness::cityField(), "AB");
    harness::pressExtended(console::scan::ShiftTab);
    EXPECT_EQ(state.focus, FocusCity);
}

TEST(MainLoop, TabCyclesTheFocusAndTheCursorFollows) {
    freshForm();
    type("123");
    // Three digits put the cursor at 37 + 3 = 40; an empty field leaves it at 37.
    expectCursor(40, 12);
    type("\t");
    EXPECT_EQ(state.focus, FocusCity);
    expectCursor(37, 14);
    type("\t");
    EXPECT_EQ(state.focus, FocusState);
    expectCursor(37, 16);
    type("\t");
    EXPECT_EQ(state.focus, FocusZip);
    // Tab reaches no editor, so the zip field was never blanked.
    expectCursor(40, 12);
    EXPECT_EQ(harness::zipField(), "123");
}

TEST(MainLoop, EscapeGoesToTheFocusedEditorBeforeTheLoopEnds) {
    freshForm();
    state.focus = FocusState;
    // With one letter in the field, the text looks the same whether or not the editor sees the
    // ESC, so only the full field further down proves the delivery.
    type("N");
    type("\x1b");
    EXPECT_EQ(state.lastKey, 27);
    // The state editor saw the ESC: not a letter, it leaves "N".
    EXPECT_EQ(harness::stateField(), "N");
    type("Y");  // second letter: focus goes to the city field
    type("\t");
    // Stop if the focus is elsewhere, since the next ESC would then go to another editor.
    ASSERT_EQ(state.focus, FocusState);
    type("\x1b");
    EXPECT_EQ(harness::stateField(), "");  // a full state emptied by a non-ENTER key
}

TEST(MainLoop, TheEighteenthCityLetterGoesOnToTheStateField) {
    freshForm();
    state.focus = FocusCity;
    type("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(state.focus, FocusCity);
    // R is typed once but lands in both fields: it takes the city's 18th place, the focus moves
    // on, and the state field then receives the same key.
    type("R");
    EXPECT_EQ(harness::cityField(), "ABCDEFGHIJKLMNOPQR");
    EXPECT_EQ(state.focus, FocusState);
    EXPECT_EQ(harness::stateField(), "R");
    expectCursor(38, 16);
}

TEST(MainLoop, EndingClearsTheScreenInYellowWithTheCursorHome) {
    freshForm();
    type("123");
    endForm();
    for (int row = 1; row <= 25; ++row) {
        ASSERT_EQ(harness::cells(row, 1, 80), std::string(80, ' ')) << row;
        ASSERT_EQ(harness::uniformAttribute(row, 1, 80), 0x0E) << row;
    }
    expectCursor(1, 1);
}

TEST(MainLoopMouse, FieldZonesIncludeTheirBoundaryCellsOnly) {
    struct Case {
        std::int16_t column, row;
        int focus;  // -1: nothing changes
    };
    // Zones are probed at both ends and just outside them. The city zone, 36 to 54, has 19 cells
    // for 18 letters; the state zone, 36 to 38, has 3 cells for 2.
    const Case cases[] = {
        {36, 11, FocusZip},   {41, 11, FocusZip},   {35, 11, -1}, {42, 11, -1}, {36, 10, -1}, {36, 12, -1},
        {36, 13, FocusCity},  {54, 13, FocusCity},  {35, 13, -1}, {55, 13, -1},
        {36, 15, FocusState}, {38, 15, FocusState}, {35, 15, -1}, {39, 15, -1},
    };
    for (const Case& c : cases) {
        // Every starting focus is tried because a press on the zip zone proves nothing when the
        // focus is already there.
        for (int start : {int{FocusZip}, int{FocusCity}, int{FocusState}}) {
            freshForm(true);
            state.focus = static_cast<std::int16_t>(start);
            harness::scriptMouse({{1, c.column, c.row}});
            runPass();
            int expected = c.focus < 0 ? start : c.focus;
            EXPECT_EQ(state.focus, expected) << "press at " << c.column << "," << c.row << " from focus " << start;
            EXPECT_EQ(state.lastKey, 0);
        }
    }
}

TEST(MainLoopMouse, PressOnAFieldMovesTheCursorButTypesNothing) {
    freshForm(true);
    type("12");
    // This cell is screen column 41, yet the cursor goes to 37, where the empty city field takes
    // its first letter, not to the pressed cell.
    harness::scriptMouse({{1, 40, 13}});
    runPass();
    EXPECT_EQ(state.focus, FocusCity);
    expectCursor(37, 14);
    EXPECT_EQ(harness::zipField(), "12");
}

TEST(MainLoopMouse, CloseAndTheRightButtonEndTheLoop) {
    struct Case {
        std::int16_t buttons, column, row;
        bool ends;
    };
    const Case cases[] = {
        {1, 52, 17, true}, {1, 58, 17, true}, {1, 51, 17, false}, {1, 59, 17, false}, {1, 55, 16, false},
        {2, 0, 0, true},   {2, 55, 17, true}, {4, 52, 17, false},
    };
    for (const Case& c : cases) {
        freshForm(true);
        harness::scriptMouse({{c.buttons, c.column, c.row}});
        runPass();
        // Ending shows as lastKey 27, the same code ESC leaves. The left button needs columns 52
        // to 58 of row 17, while the right one ends the loop even at 0, 0.
        EXPECT_EQ(state.lastKey == 27, c.ends) << c.buttons << " at " << c.column << "," << c.row;
    }
}

TEST(MainLoopMouse, MiddleButtonClearsTheForm) {
    freshForm(true);
    state.focus = FocusState;
    type("N");
    state.focus = FocusCity;
    type("ABC");
    // The first reading starts the clear, the second is the button still held, and the third, with
    // no button, ends the wait inside this one pass.
    harness::scriptMouse({{4, 10, 10}, {4, 10, 10}, {0, 10, 10}});
    runPass();
    EXPECT_EQ(harness::cells(14, 37, 39), "   ");
    EXPECT_EQ(harness::cells(16, 37, 37), " ");
    // Blank cells alone would not show that the stored lengths went back to zero as well.
    EXPECT_EQ(state.cityLength, 0);
    EXPECT_EQ(state.stateLength, 0);
    EXPECT_EQ(state.focus, FocusZip);
    expectCursor(37, 12);
}

TEST(MainLoopMouse, WithoutADriverNothingWaitsOnTheMouse) {
    freshForm(false);
    EXPECT_EQ(state.mouseEnabled, 0);
    // The digit goes to the zip field, two Tabs step over the city to the state, and all of it
    // must happen without one driver reading.
    type("1\t\tNY");
    EXPECT_EQ(harness::mouseReads(), 0);
    EXPECT_EQ(state.mouseColumn, 0);
    EXPECT_EQ(state.mouseRow, 0);
    EXPECT_EQ(state.mouseLeftDown, 0);
    EXPECT_EQ(harness::stateField(), "NY");
}

}  // namespace
}  // namespace havrel
