// The terminal's mouse reports, byte by byte, into the adapter's button
// state: only presses and releases change the buttons, whatever a motion
// report carries in its button bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/mouse_driver.h"
#include "console/mouse_events.h"
#include "console/mouse_reports.h"

namespace havrel::console {
namespace {

using mouse_reports::Encoding;
using mouse_reports::Progress;

class MouseReports : public ::testing::Test {
protected:
    void SetUp() override {
        mouse_events::clear();
        mouse_events::setOrigin(0, 0);
    }
};

// Feeds one report as it follows its opening ESC [ M or ESC [ <, delivers it
// when done, and says how the last byte was taken.
Progress feed(const std::string& report, bool formShown = true) {
    Encoding encoding = report.rfind("\033[<", 0) == 0 ? Encoding::Sgr : Encoding::X10;
    mouse_reports::ReportReader reader;
    mouse_reports::startReport(reader, encoding);
    Progress progress = Progress::More;
    for (std::size_t i = 3; i < report.size() && progress == Progress::More; ++i)
        progress = mouse_reports::feedReport(reader, static_cast<std::uint8_t>(report[i]));
    if (progress == Progress::Done) mouse_reports::deliverReport(reader, formShown);
    return progress;
}

// An X10 report: button code, 1-based terminal column and row.
std::string x10(int code, int column, int row) {
    return std::string("\033[M") + static_cast<char>(32 + code) + static_cast<char>(32 + column) +
           static_cast<char>(32 + row);
}

std::string sgr(int code, int column, int row, char end = 'M') {
    return "\033[<" + std::to_string(code) + ";" + std::to_string(column) + ";" + std::to_string(row) + end;
}

struct Reading {
    int buttons, x, y;
    bool operator==(const Reading&) const = default;
};

// Every reading the reports give, until nothing is queued.
std::vector<Reading> readAll() {
    std::vector<Reading> out;
    do {
        MouseReading r = mouse_events::read();
        out.push_back({r.buttons, r.x, r.y});
    } while (mouse_events::changePending());
    return out;
}

void PrintTo(const Reading& r, std::ostream* os) { *os << "{" << r.buttons << ", " << r.x << ", " << r.y << "}"; }

// Motion reports as rxvt-unicode sends them (the last button pressed, with
// the motion flag) and as xterm does (no button: 3, with the flag), after a
// click of each button, in both encodings. None may press anything.
TEST_F(MouseReports, MotionAfterAClickPressesNothing) {
    struct Case {
        const char* name;
        int button;  // 0 left, 1 middle, 2 right
        int motionCode;
    };
    const Case cases[] = {
        {"rxvt left", 0, 32},   {"rxvt middle", 1, 33}, {"rxvt right", 2, 34},
        {"xterm left", 0, 35},  {"xterm middle", 1, 35}, {"xterm right", 2, 35},
        {"rxvt left with Shift", 0, 32 | 4}, {"rxvt left with Ctrl", 0, 32 | 16},
    };
    const int bits[] = {ButtonLeft, ButtonMiddle, ButtonRight};
    for (const Case& c : cases) {
        for (bool useSgr : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (useSgr ? " SGR" : " X10"));
            mouse_events::clear();
            if (useSgr) {
                ASSERT_EQ(feed(sgr(c.button, 11, 5)), Progress::Done);
                ASSERT_EQ(feed(sgr(c.button, 11, 5, 'm')), Progress::Done);
            } else {
                ASSERT_EQ(feed(x10(c.button, 11, 5)), Progress::Done);
                ASSERT_EQ(feed(x10(3, 11, 5)), Progress::Done);
            }
            // Hover over the button row: across "< Previous", Close, "Next >".
            for (int column : {20, 25, 50, 54, 60, 44, 47}) {
                ASSERT_EQ(feed(useSgr ? sgr(c.motionCode, column, 18) : x10(c.motionCode, column, 18)),
                          Progress::Done);
            }
            EXPECT_EQ(readAll(), (std::vector<Reading>{{bits[c.button], 80, 32}, {0, 80, 32}}));
            // Nothing left down, the pointer where the last motion put it.
            EXPECT_EQ(readAll(), (std::vector<Reading>{{0, 368, 136}}));
            EXPECT_FALSE(mouse_events::buttonHeld());
        }
    }
}

// A real drag: the button stays down while the pointer moves, and the
// release ends it wherever it happens.
TEST_F(MouseReports, ADragMovesThePointerAndTheReleaseEndsIt) {
    for (bool useSgr : {false, true}) {
        SCOPED_TRACE(useSgr ? "SGR" : "X10");
        mouse_events::clear();
        feed(useSgr ? sgr(0, 46, 18) : x10(0, 46, 18));
        EXPECT_EQ(readAll(), (std::vector<Reading>{{ButtonLeft, 360, 136}}));
        feed(useSgr ? sgr(32, 48, 18) : x10(32, 48, 18));  // both terminals: left, moving
        EXPECT_EQ(readAll(), (std::vector<Reading>{{ButtonLeft, 376, 136}}));
        EXPECT_TRUE(mouse_events::buttonHeld());
        feed(useSgr ? sgr(0, 50, 19, 'm') : x10(3, 50, 19));
        EXPECT_EQ(readAll(), (std::vector<Reading>{{0, 392, 144}}));
    }
}

// The middle button held while the pointer moves: its wait ends on the
// release, not on the first motion report (xterm's no-button code).
TEST_F(MouseReports, MiddleHeldThroughMotionUntilItsRelease) {
    feed(sgr(1, 1, 1));
    feed(sgr(33, 2, 1));
    feed(sgr(35, 3, 1));  // a stray no-button motion changes nothing either
    EXPECT_EQ(readAll(), (std::vector<Reading>{{ButtonMiddle, 0, 0}}));
    EXPECT_TRUE(mouse_events::buttonHeld());
    feed(sgr(1, 3, 1, 'm'));
    EXPECT_EQ(readAll(), (std::vector<Reading>{{0, 16, 0}}));
}

TEST_F(MouseReports, PressesAndReleases) {
    // SGR names the released button; X10 releases all at once.
    feed(sgr(0, 1, 1));
    feed(sgr(2, 1, 1));
    feed(sgr(2, 1, 1, 'm'));
    feed(sgr(0, 1, 1, 'm'));
    EXPECT_EQ(readAll(), (std::vector<Reading>{{1, 0, 0}, {3, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
    feed(x10(1, 1, 1));
    feed(x10(2, 1, 1));
    feed(x10(3, 1, 1));
    EXPECT_EQ(readAll(), (std::vector<Reading>{{4, 0, 0}, {6, 0, 0}, {0, 0, 0}}));
    // The wheel and the extra buttons are no button of the form's.
    for (int code : {64, 65, 66, 67, 128, 129}) feed(sgr(code, 1, 1));
    feed(x10(64, 1, 1));
    EXPECT_FALSE(mouse_events::changePending());
}

TEST_F(MouseReports, PressesWhileTheFormIsHiddenAreDropped) {
    feed(x10(0, 5, 5), false);
    EXPECT_FALSE(mouse_events::changePending());
    feed(x10(0, 5, 5));
    feed(x10(3, 5, 5), false);  // a release still counts
    EXPECT_EQ(readAll(), (std::vector<Reading>{{1, 32, 32}, {0, 32, 32}}));
}

TEST_F(MouseReports, CoordinatesFromEveryByteAndNumber) {
    // X10 bytes up to 255 (column 223), and below the 32 + 1 of the first
    // cell: clamped to the screen, never a crash.
    mouse_reports::ReportReader reader;
    mouse_reports::startReport(reader, Encoding::X10);
    for (std::uint8_t b : {std::uint8_t{32}, std::uint8_t{255}, std::uint8_t{0}}) mouse_reports::feedReport(reader, b);
    mouse_reports::MouseReport r = mouse_reports::decodeReport(reader);
    EXPECT_EQ(r.column, 222);
    EXPECT_EQ(r.row, -33);
    EXPECT_EQ(r.pressed, ButtonLeft);
    // Huge SGR numbers saturate.
    EXPECT_EQ(feed("\033[<0;99999999999999;0M"), Progress::Done);
    EXPECT_EQ(readAll(), (std::vector<Reading>{{1, 639, 0}}));
}

TEST_F(MouseReports, MalformedSgrReportsAreDropped) {
    for (const char* bad : {"\033[<0;;5M", "\033[<;1;1M", "\033[<0;1M", "\033[<0;1;1;1M", "\033[<0;1;1x",
                            "\033[<0;1;1\033", "\033[<00000000000000000000000000"}) {
        SCOPED_TRACE(bad + 1);
        EXPECT_EQ(feed(bad), Progress::Invalid);
    }
    EXPECT_FALSE(mouse_events::changePending());
}

}  // namespace
}  // namespace havrel::console
