// The mouse adapter's own state: button changes queued between reads, and
// terminal cells turned into driver units on the 80 x 25 screen.
#include <gtest/gtest.h>

#include "console/mouse_driver.h"
#include "console/mouse_events.h"

namespace havrel::console {
namespace {

using namespace mouse_events;

class MouseEvents : public ::testing::Test {
protected:
    void SetUp() override {
        clear();
        setOrigin(0, 0);
    }
};

void expectReading(MouseReading r, int buttons, int x, int y) {
    EXPECT_EQ(r.buttons, buttons);
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
}

TEST_F(MouseEvents, ClickInOneBurstIsSeenDownThenUp) {
    report(10, 4, ButtonLeft, 0);
    report(10, 4, 0, ButtonLeft);
    EXPECT_TRUE(changePending());
    expectReading(read(), ButtonLeft, 80, 32);
    EXPECT_TRUE(buttonHeld());
    expectReading(read(), 0, 80, 32);
    EXPECT_FALSE(changePending());
    EXPECT_FALSE(buttonHeld());
    expectReading(read(), 0, 80, 32);
}

TEST_F(MouseEvents, QueuedChangesKeepTheirPositionUntilTaken) {
    // Press at one cell, drag, release at another, all before a read: the
    // press must be reported where it happened, or it would hit the wrong
    // button.
    report(30, 17, ButtonLeft, 0);
    report(40, 17, 0, 0);
    report(52, 17, 0, ButtonLeft);
    report(60, 20, 0, 0);
    expectReading(read(), ButtonLeft, 240, 136);
    expectReading(read(), 0, 416, 136);
    expectReading(read(), 0, 480, 160);  // queue empty: the latest position
}

TEST_F(MouseEvents, ButtonsCombineAndRepeatsAreNoChange) {
    report(0, 0, ButtonLeft, 0);
    report(0, 0, ButtonLeft, 0);    // a press already seen: nothing new
    report(0, 0, ButtonRight, 0);
    report(0, 0, 0, ButtonMiddle);  // released without a press: nothing
    report(0, 0, ButtonMiddle, ButtonLeft);
    report(0, 0, 0, ButtonRight | ButtonMiddle);
    const int expected[] = {ButtonLeft, ButtonLeft | ButtonRight, ButtonRight | ButtonMiddle, 0};
    for (int buttons : expected) EXPECT_EQ(read().buttons, buttons);
    EXPECT_FALSE(changePending());
}

TEST_F(MouseEvents, CellsCountFromTheScreensOriginAndClampToIt) {
    struct Case {
        int column, row;  // terminal cell, 0-based
        int x, y;         // driver units
    };
    // The screen centred in a 100 x 30 terminal starts at cell (10, 2).
    const Case cases[] = {
        {10, 2, 0, 0},       {89, 26, 632, 192},  {49, 12, 312, 80},
        {9, 1, 0, 0},        {0, 0, 0, 0},        {99, 29, 639, 199},
        {90, 2, 639, 0},     {10, 27, 0, 199},
    };
    setOrigin(10, 2);
    for (const Case& c : cases) {
        report(c.column, c.row, 0, 0);
        MouseReading r = read();
        EXPECT_EQ(r.x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(r.y, c.y) << c.column << "," << c.row;
    }
}

TEST_F(MouseEvents, SetPositionHoldsUntilThePointerMoves) {
    setPosition(152, 80);
    expectReading(read(), 0, 152, 80);
    expectReading(read(), 0, 152, 80);
    report(5, 6, 0, 0);
    expectReading(read(), 0, 40, 48);
    setPosition(1000, -5);
    expectReading(read(), 0, 639, 0);
}

TEST_F(MouseEvents, AFullQueueStillEndsInTheTrueState) {
    // Far more clicks than the queue holds, none read: the reads may skip
    // some, but the last one must show the button up, never stuck down.
    for (int i = 0; i < 50; ++i) {
        report(1, 1, ButtonLeft, 0);
        report(1, 1, 0, ButtonLeft);
    }
    int reads = 0;
    MouseReading last{};
    bool sawDown = false;
    while (changePending()) {
        last = read();
        sawDown = sawDown || last.buttons == ButtonLeft;
        ASSERT_LT(++reads, 100);
    }
    EXPECT_TRUE(sawDown);
    EXPECT_EQ(last.buttons, 0);
    EXPECT_FALSE(buttonHeld());
}

}  // namespace
}  // namespace havrel::console
