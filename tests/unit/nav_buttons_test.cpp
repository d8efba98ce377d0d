// The two browse labels: the look each mask draws, the cells left alone, the
// cursor and attribute afterwards, and the wait for a held left button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/form_state.h"
#include "console/mouse_driver.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "form/nav_buttons.h"
#include "support/form_harness.h"

namespace havrel {
namespace {

using harness::cells;
using harness::uniformAttribute;

// The harness's scripted driver behind one that notes each call: R read,
// H hide, S show.
console::MouseDriver scripted;
std::string calls;

void installLoggingDriver() {
    scripted = console::mouseDriver();
    calls.clear();
    console::installMouseDriver({
        [] { return scripted.reset(); },
        [] {
            calls += 'S';
            scripted.show();
        },
        [] {
            calls += 'H';
            scripted.hide();
        },
        [] {
            calls += 'R';
            return scripted.read();
        },
        [](std::int16_t x, std::int16_t y) { scripted.setPosition(x, y); },
    });
}

TEST(NavButtons, EachMaskDrawsItsLookAndWritesOnlyTheLabels) {
    struct Case {
        std::int16_t mask;
        int previous, next;
    };
    const Case cases[] = {
        {NavBoth, attr::Button, attr::Button},
        {NavNoNext, attr::Button, attr::ButtonDisabled},
        {NavNoPrevious, attr::ButtonDisabled, attr::Button},
        {NavNone, attr::ButtonDisabled, attr::ButtonDisabled},
        // Only the two low bits count.
        {4, attr::Button, attr::Button},
        {6, attr::ButtonDisabled, attr::Button},
        {0x7FFD, attr::Button, attr::ButtonDisabled},
        {-1, attr::ButtonDisabled, attr::ButtonDisabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        harness::freshForm();
        // Scribble over the whole button stretch so every write shows.
        console::setTextAttribute(attr::TitleBox);
        console::setCursor(29, ButtonRow);
        console::printAtCursor("??????????????????????");
        console::setTextAttribute(attr::FieldText);
        console::ScreenImage before = console::screenCells();

        drawNavButtons(c.mask);

        EXPECT_EQ(cells(ButtonRow, 30, 39), PreviousLabel);
        EXPECT_EQ(cells(ButtonRow, 44, 49), NextLabel);
        EXPECT_EQ(uniformAttribute(ButtonRow, 30, 39), c.previous);
        EXPECT_EQ(uniformAttribute(ButtonRow, 44, 49), c.next);
        // The buttons' end cells and the gap between them are not written.
        EXPECT_EQ(cells(ButtonRow, 29, 29) + cells(ButtonRow, 40, 43) + cells(ButtonRow, 50, 50), "??????");
        for (int column : {29, 40, 41, 42, 43, 50}) EXPECT_EQ(console::cellAttribute(column, ButtonRow), attr::TitleBox) << column;
        int changed = 0;
        for (std::size_t at = 0; at < console::ScreenBytes; ++at) changed += console::screenCells()[at] != before[at];
        EXPECT_LE(changed, 2 * 16);  // 16 label cells, character and attribute
    }
}

TEST(NavButtons, TheImagesLooksAreThoseOfNavNone) {
    harness::freshForm();
    console::ScreenImage image = console::screenCells();
    drawNavButtons(NavNone);
    EXPECT_TRUE(console::screenCells() == image);
}

TEST(NavButtons, TheCursorComesBackAndFieldTextGoesOnIn0x0E) {
    harness::freshForm();
    harness::type("12");
    ASSERT_EQ(console::cursorColumn(), 39);
    console::setTextAttribute(attr::FormBox);
    drawNavButtons(NavNoNext);
    EXPECT_EQ(console::cursorColumn(), 39);
    EXPECT_EQ(console::cursorRow(), ZipRow);
    EXPECT_EQ(console::currentAttribute(), attr::FieldText);
    harness::type("3");
    EXPECT_EQ(cells(ZipRow, 37, 39), "123");
    EXPECT_EQ(uniformAttribute(ZipRow, 37, 39), attr::FieldText);
}

TEST(NavButtons, WaitsForAHeldLeftButtonThenHidesAndShowsThePointer) {
    struct Case {
        std::int16_t leftDown;  // as the last poll left it
        int heldPolls;          // further readings with the button down
        const char* calls;
    };
    const Case cases[] = {
        {0, 5, "HS"},  // not held: no reading at all
        {1, 0, "RHS"},
        {1, 3, "RRRRHS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        harness::freshForm(true);
        installLoggingDriver();
        std::vector<harness::MouseStep> steps(static_cast<std::size_t>(c.heldPolls), {1, 60, 5});
        steps.push_back({0, 61, 6});
        harness::scriptMouse(steps);
        state.mouseLeftDown = c.leftDown;
        int shown = harness::pointerShown();
        drawNavButtons(NavBoth);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(state.mouseLeftDown, 0);
        EXPECT_EQ(harness::pointerShown(), shown);
        // The wait moves the cursor nowhere.
        EXPECT_EQ(console::cursorColumn(), FieldColumn);
        EXPECT_EQ(console::cursorRow(), ZipRow);
    }
}

TEST(NavButtons, ARightButtonSeenDuringTheWaitEndsTheProgram) {
    harness::freshForm(true);
    harness::scriptMouse({{1, 45, 17}, {1 | 2, 45, 17}, {0, 45, 17}});
    state.mouseLeftDown = 1;
    drawNavButtons(NavBoth);
    EXPECT_EQ(state.lastKey, 27);
    EXPECT_EQ(harness::mouseReads(), 3);
}

}  // namespace
}  // namespace havrel
