// The mouse service over a scripted driver: one reading per poll.
#include <gtest/gtest.h>

#include "app/form_state.h"
#include "app/mouse_service.h"
#include "console/mouse_driver.h"
#include "support/form_harness.h"

namespace havrel {
namespace {

// A driver whose readings are given in driver units, not cells.
console::MouseReading unitsReading;
constexpr console::MouseDriver UnitsDriver{
    [] { return console::MouseDriverPresent; },
    [] {},
    [] {},
    [] { return unitsReading; },
    [](std::int16_t, std::int16_t) {},
};

TEST(MouseService, DriverUnitsBecomeCellsRoundingDown) {
    struct Case {
        std::int16_t x, y, column, row;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {7, 7, 0, 0}, {8, 8, 1, 1}, {632, 192, 79, 24}, {639, 199, 79, 24},
        {-8, -1, 8191, 8191},  // taken as unsigned 16-bit values
    };
    harness::freshForm(true);
    console::installMouseDriver(UnitsDriver);
    for (const Case& c : cases) {
        unitsReading = {1, c.x, c.y};
        mouseService(MousePoll);
        EXPECT_EQ(state.mouseColumn, c.column) << c.x;
        EXPECT_EQ(state.mouseRow, c.row) << c.y;
        EXPECT_EQ(state.mouseLeftDown, 1);
    }
    unitsReading = {2 | 4, 0, 0};
    state.helpActive = 1;  // keep the other buttons from acting
    mouseService(MousePoll);
    EXPECT_EQ(state.mouseLeftDown, 0);
}

TEST(MouseService, StartsWithThePointerShownAboveTheZipField) {
    harness::freshForm(true);
    EXPECT_EQ(state.mouseEnabled, 1);
    EXPECT_EQ(harness::pointerShown(), 1);
    EXPECT_EQ(harness::pointerX(), 152);
    EXPECT_EQ(harness::pointerY(), 80);
    EXPECT_EQ(152 / 8 + 1, 20);  // screen column 20, row 11
    EXPECT_EQ(80 / 8 + 1, 11);
}

TEST(MouseService, WithoutADriverEveryOperationDoesNothing) {
    harness::freshForm(false);
    EXPECT_EQ(state.mouseEnabled, 0);
    for (std::int16_t op : {MouseInit, MousePoll, MouseShow, MouseHide, MouseShutdown}) mouseService(op);
    EXPECT_EQ(state.mouseEnabled, 0);
    EXPECT_EQ(harness::mouseReads(), 0);
    EXPECT_EQ(harness::pointerShown(), 0);
}

TEST(MouseService, HideShowAndShutdown) {
    harness::freshForm(true);
    mouseService(MouseHide);
    EXPECT_EQ(harness::pointerShown(), 0);
    mouseService(MouseShow);
    EXPECT_EQ(harness::pointerShown(), 1);
    mouseService(MouseShutdown);
    EXPECT_EQ(harness::pointerShown(), 0);
    mouseService(7);
    mouseService(-1);
    EXPECT_EQ(harness::pointerShown(), 0);
    EXPECT_EQ(harness::mouseReads(), 0);
}

TEST(MouseService, MiddleButtonClearsOnceAndWaitsForItsRelease) {
    harness::freshForm(true);
    harness::type("1234");
    int hidesBefore = harness::pointerHides();
    std::vector<harness::MouseStep> held(50, {4, 30, 5});
    held.push_back({0, 30, 5});
    harness::scriptMouse(held);
    int readsBefore = harness::mouseReads();
    mouseService(MousePoll);
    EXPECT_EQ(harness::mouseReads() - readsBefore, 51);  // returned only after the release
    EXPECT_EQ(harness::pointerHides() - hidesBefore, 1);  // one clear: one button redraw
    EXPECT_EQ(state.zipLength, 0);
    EXPECT_EQ(harness::cells(12, 37, 41), "     ");
    EXPECT_EQ(state.lastKey, '4');
}

TEST(MouseService, MiddleAndRightTogetherClearThenEnd) {
    harness::freshForm(true);
    harness::type("12");
    harness::scriptMouse({{6, 0, 0}, {4, 0, 0}, {0, 0, 0}});
    mouseService(MousePoll);
    EXPECT_EQ(state.zipLength, 0);
    EXPECT_EQ(state.lastKey, 27);
}

TEST(MouseService, ARightPressDuringTheMiddleWaitEndsOnceTheMiddleIsUp) {
    // Changes come one per reading, so a burst in which the middle press is
    // read first gives the right press to the wait, whatever order the
    // terminal reports the rest in. The first reading in each script has
    // only the middle button.
    const std::vector<std::vector<harness::MouseStep>> scripts = {
        {{4, 0, 0}, {6, 0, 0}, {2, 0, 0}, {0, 0, 0}},             // middle up first
        {{4, 0, 0}, {6, 0, 0}, {4, 0, 0}, {0, 0, 0}},             // right up first
        {{4, 0, 0}, {4, 0, 0}, {6, 0, 0}, {4, 0, 0}, {0, 0, 0}},  // right late in the wait
    };
    for (const auto& script : scripts) {
        harness::freshForm(true);
        harness::type("12");
        harness::scriptMouse(script);
        mouseService(MousePoll);
        EXPECT_EQ(state.zipLength, 0);
        EXPECT_EQ(state.lastKey, 27) << script.size();
    }
    // A right press after the wait has ended is the next poll's.
    harness::freshForm(true);
    harness::type("12");
    harness::scriptMouse({{4, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}});
    mouseService(MousePoll);
    EXPECT_EQ(state.lastKey, '2');
    mouseService(MousePoll);
    EXPECT_EQ(state.lastKey, 27);
}

TEST(MouseService, WhileHelpIsOpenOnlyTheLeftButtonAndPositionCount) {
    harness::freshForm(true);
    harness::type("12");
    state.helpActive = 1;
    harness::scriptMouse({{1 | 2 | 4, 25, 19}});
    int readsBefore = harness::mouseReads();
    mouseService(MousePoll);
    EXPECT_EQ(state.zipLength, 2);
    EXPECT_EQ(state.lastKey, '2');
    EXPECT_EQ(state.mouseLeftDown, 1);
    EXPECT_EQ(state.mouseColumn, 25);
    EXPECT_EQ(state.mouseRow, 19);
    EXPECT_EQ(harness::mouseReads() - readsBefore, 1);
}

TEST(MouseService, LeftAndMiddleHeldTogetherDoNotNest) {
    // The clear redraws the buttons, whose wait for the left release polls
    // again and sees the same middle press; held long, that would nest once
    // per poll until the stack ran out.
    harness::freshForm(true);
    harness::type("123");
    constexpr int Polls = 200000;
    std::vector<harness::MouseStep> held(Polls, {1 | 4, 45, 17});
    held.insert(held.end(), 3, {4, 45, 17});
    held.push_back({0, 45, 17});
    harness::scriptMouse(held);
    int readsBefore = harness::mouseReads();
    mouseService(MousePoll);
    EXPECT_EQ(harness::mouseReads() - readsBefore, Polls + 4);
    EXPECT_LT(harness::mouseStackSpread(), 16 * 1024);
    EXPECT_EQ(state.zipLength, 0);
    EXPECT_EQ(harness::cells(12, 37, 39), "   ");
    // A later middle press clears again.
    harness::type("9");
    harness::scriptMouse({{4, 0, 0}, {0, 0, 0}});
    mouseService(MousePoll);
    EXPECT_EQ(state.zipLength, 0);
}

}  // namespace
}  // namespace havrel
