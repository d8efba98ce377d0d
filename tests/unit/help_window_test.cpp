// The help page: what is shown while it is open, what closes it, and that
// the form comes back exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/keyboard.h"
#include "console/mouse_driver.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "form/help_window.h"
#include "form/nav_buttons.h"
#include "form/screen_images.h"
#include "support/form_harness.h"

namespace havrel {
namespace {

using harness::cells;

// What the help window showed at its first mouse poll, taken by a driver
// that wraps the harness's scripted one. The wrapper also types a key once
// the script has long run out, so that a page that fails to close on the
// mouse fails its test instead of waiting for ever.
struct Glimpse {
    bool taken = false;
    bool helpImage = false;
    std::int16_t helpActive = 0;
    int column = 0, row = 0;
    int pointerShown = 0;
};
console::MouseDriver scripted;
Glimpse glimpse;
int readsAtInstall = 0;
bool safetyKeyTyped = false;
constexpr int SafetyReads = 1000;

void installWatchingDriver() {
    scripted = console::mouseDriver();
    glimpse = {};
    readsAtInstall = harness::mouseReads();
    safetyKeyTyped = false;
    console::installMouseDriver({
        [] { return scripted.reset(); },
        [] { scripted.show(); },
        [] { scripted.hide(); },
        [] {
            if (!glimpse.taken) {
                glimpse.taken = true;
                glimpse.helpImage = console::screenCells() == HelpScreenImage;
                glimpse.helpActive = state.helpActive;
                glimpse.column = console::cursorColumn();
                glimpse.row = console::cursorRow();
                glimpse.pointerShown = harness::pointerShown();
            }
            if (!safetyKeyTyped && harness::mouseReads() - readsAtInstall > SafetyReads) {
                safetyKeyTyped = true;
                console::pushKey('~');
            }
            return scripted.read();
        },
        [](std::int16_t x, std::int16_t y) { scripted.setPosition(x, y); },
    });
}

// A form with something in every kind of place: digits typed, both labels
// enabled, a message in the city field.
void busyForm(bool withMouse) {
    harness::freshForm(withMouse);
    harness::type("123");
    drawNavButtons(NavNoPrevious);
    console::setCursor(FieldColumn, CityRow);
    console::setTextAttribute(attr::Message);
    console::printAtCursor("MATCH NOT FOUND");
    console::setTextAttribute(attr::FieldText);
    console::setCursor(40, ZipRow);
}

TEST(HelpWindow, TypedTextSurvivesAVisitAndTypingGoesOn) {
    harness::freshForm();
    harness::type("123");
    console::pushExtendedKey(console::scan::F1);
    console::pushKey('X');  // closes the page, and is not typed
    harness::runUntilKeysRead();
    EXPECT_EQ(harness::zipField(), "123");
    EXPECT_EQ(cells(ZipRow, 37, 42), "123   ");
    EXPECT_EQ(console::cursorColumn(), 40);
    EXPECT_EQ(console::cursorRow(), ZipRow);
    harness::type("4");
    EXPECT_EQ(harness::zipField(), "1234");
    EXPECT_EQ(cells(ZipRow, 37, 41), "1234 ");
    EXPECT_EQ(console::cursorColumn(), 41);
}

TEST(HelpWindow, EveryCellTheCursorAndTheAttributeComeBack) {
    busyForm(true);
    installWatchingDriver();
    harness::scriptMouse({{0, 5, 5}, {1, 27, 19}});
    console::setTextAttribute(attr::FormBox);
    console::ScreenImage form = console::screenCells();
    int shown = harness::pointerShown();

    showHelp();

    EXPECT_TRUE(glimpse.helpImage);
    EXPECT_EQ(glimpse.helpActive, 1);
    EXPECT_EQ(glimpse.column, OkCursorColumn);
    EXPECT_EQ(glimpse.row, OkRow);
    EXPECT_EQ(glimpse.pointerShown, shown);
    EXPECT_TRUE(console::screenCells() == form);
    EXPECT_EQ(console::cursorColumn(), 40);
    EXPECT_EQ(console::cursorRow(), ZipRow);
    EXPECT_EQ(console::currentAttribute(), attr::FormBox);
    EXPECT_EQ(state.helpActive, 0);
    EXPECT_EQ(harness::pointerShown(), shown);
}

TEST(HelpWindow, AnyKeyClosesItAndIsConsumedWhole) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> codes;
    };
    const Case cases[] = {
        {"ESC", {27}},
        {"ENTER", {13}},
        {"a letter", {'q'}},
        {"F1", {0, console::scan::F1}},
        {"Up", {0, console::scan::Up}},
        {"PgDn", {0, console::scan::PageDown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        busyForm(false);
        for (std::uint8_t code : c.codes) console::pushKey(code);
        console::pushKey('7');  // the key after: still waiting
        showHelp();
        ASSERT_EQ(console::pendingKeys(), 1);
        EXPECT_EQ(console::readKey(), '7');
        EXPECT_EQ(state.helpActive, 0);
    }
}

TEST(HelpWindow, EscAndF1FromTheFormCloseItAndNothingElse) {
    struct Case {
        const char* name;
        std::uint8_t first, second;  // the closing key's codes; second 0 when none
    };
    const Case cases[] = {
        {"ESC", 27, 0},
        {"F1", 0, console::scan::F1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        busyForm(true);
        harness::type("\t");  // focus on the city field, where ESC would also blank the zip
        installWatchingDriver();
        // Should the closing key reopen the page, OK closes it again.
        harness::scriptMouse({{0, 5, 5}, {0, 5, 5}, {1, 27, 19}});
        console::ScreenImage form = console::screenCells();
        int reads = harness::mouseReads();
        console::pushExtendedKey(console::scan::F1);
        console::pushKey(c.first);
        if (c.first == 0) console::pushKey(c.second);
        harness::runUntilKeysRead();
        EXPECT_TRUE(glimpse.helpImage);
        EXPECT_NE(state.lastKey, console::KeyEscape);  // the loop goes on
        EXPECT_EQ(state.lastKey, console::scan::F1);   // the key that opened it
        EXPECT_EQ(harness::zipField(), "123");
        EXPECT_TRUE(console::screenCells() == form);
        // One visit only: one poll in the page and the pass's own.
        EXPECT_EQ(harness::mouseReads() - reads, 2);
    }
}

TEST(HelpWindow, OnlyALeftPressInsideOkClosesIt) {
    struct Case {
        std::int16_t buttons, column, row;  // 0-based, as the mouse reports
        bool closes;
    };
    const Case cases[] = {
        {1, 20, 19, true},  // screen column 21 of row 20
        {1, 33, 19, true},  // screen column 34
        {1, 26, 19, true},
        {1, 19, 19, false},
        {1, 34, 19, false},
        {1, 26, 18, false},
        {1, 26, 20, false},
        {0, 26, 19, false},  // over OK, no button
        {2, 26, 19, false},  // right button over OK
        {4, 26, 19, false},  // middle button over OK
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons << " at " << c.column << "," << c.row);
        busyForm(true);
        installWatchingDriver();
        // A press on OK's middle follows, so that the page always closes.
        harness::scriptMouse({{c.buttons, c.column, c.row}, {1, 27, 19}});
        int reads = harness::mouseReads();
        showHelp();
        EXPECT_EQ(harness::mouseReads() - reads, c.closes ? 1 : 2);
        EXPECT_FALSE(safetyKeyTyped);
        EXPECT_EQ(state.helpActive, 0);
    }
}

TEST(HelpWindow, RightAndMiddleButtonsDoNothingWhileItIsOpen) {
    busyForm(true);
    installWatchingDriver();
    console::ScreenImage form = console::screenCells();
    std::uint8_t lastKey = state.lastKey;
    // Middle held over several readings: no clearing and no wait for it.
    harness::scriptMouse({{2, 10, 5}, {4, 10, 5}, {4, 10, 5}, {6, 30, 17}, {1 | 4, 30, 11}, {1 | 2 | 4, 27, 19}});
    int reads = harness::mouseReads();
    showHelp();
    EXPECT_EQ(harness::mouseReads() - reads, 6);
    EXPECT_FALSE(safetyKeyTyped);
    EXPECT_EQ(state.lastKey, lastKey);
    EXPECT_EQ(harness::zipField(), "123");
    EXPECT_EQ(state.focus, FocusZip);
    EXPECT_TRUE(console::screenCells() == form);
}

TEST(HelpWindow, OkClosesAtOnceWithoutWaitingForTheRelease) {
    busyForm(true);
    installWatchingDriver();
    // Help clicked, then OK pressed and held, then let go on the form's
    // bottom edge, where nothing reacts.
    harness::scriptMouse({{1, 22, 17}, {1, 27, 19}, {1, 27, 19}, {1, 27, 19}, {0, 27, 19}});
    console::ScreenImage form = console::screenCells();
    runPass();
    // The pass's poll, then the page's one, which closes it.
    EXPECT_EQ(harness::mouseReads() - readsAtInstall, 2);
    EXPECT_EQ(state.helpActive, 0);
    for (int pass = 0; pass < 4; ++pass) runPass();
    EXPECT_EQ(harness::mouseReads() - readsAtInstall, 6);
    EXPECT_TRUE(console::screenCells() == form);
    EXPECT_EQ(harness::zipField(), "123");
    EXPECT_FALSE(safetyKeyTyped);
}

TEST(HelpWindow, WithoutAMouseAKeyClosesItAtOnce) {
    busyForm(false);
    console::pushKey(' ');
    showHelp();
    EXPECT_EQ(harness::mouseReads(), 0);
    EXPECT_EQ(console::pendingKeys(), 0);
    EXPECT_EQ(state.helpActive, 0);
    EXPECT_EQ(console::cursorColumn(), 40);
}

}  // namespace
}  // namespace havrel
