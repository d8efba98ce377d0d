// Input that arrives while the form's loop looks for something else: a key
// read in by the mouse poll's look at the terminal, a mouse press read in by
// the keyboard's. Either is new input, so the loop must not go to sleep on
// the terminal with it still unread: it would be answered only when some
// further input came.
//
// The mouse driver here follows the terminal adapter's way of reading: look
// at the terminal without waiting when no button change is queued, and wait
// on it once quietCheck allows. The terminal is scripted: input is handed
// over at one chosen look, and a wait records what was still unread.
#include <gtest/gtest.h>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/keyboard.h"
#include "console/mouse_driver.h"
#include "console/mouse_events.h"
#include "console/screen.h"
#include "form/geometry.h"

namespace havrel {
namespace {

enum class Arrival { Key, Press };

int looks = 0;          // pumps without waiting so far
int arrivalLook = -1;   // the look that hands the input over
Arrival arrival = Arrival::Key;
int waits = 0;
int waitsWithInputUnread = 0;

void scriptedPump(int waitMs) {
    if (waitMs != 0) {
        ++waits;
        if (console::pendingKeys() > 0 || console::mouse_events::changePending()) ++waitsWithInputUnread;
        return;
    }
    if (++looks != arrivalLook) return;
    if (arrival == Arrival::Key) {
        console::pushKey('7');
    } else {
        // A left press on the zip field (mouse cell 36, 11).
        console::mouse_events::report(FieldColumn - 1, ZipRow - 1, console::ButtonLeft, 0);
    }
}

console::MouseReading adapterRead() {
    if (!console::mouse_events::changePending()) {
        console::pumpInput(0);
        if (!console::mouse_events::changePending() && console::quietCheck()) console::pumpInput(-1);
    }
    console::MouseReading reading = console::mouse_events::read();
    return reading;
}

constexpr console::MouseDriver AdapterLikeDriver{
    [] { return console::MouseDriverPresent; }, [] {}, [] {}, adapterRead, [](std::int16_t, std::int16_t) {},
};

class QuietWakeup : public ::testing::Test {
protected:
    void SetUp() override {
        state = FormState{};
        console::clearKeys();
        console::mouse_events::clear();
        console::mouse_events::setOrigin(0, 0);
        console::resetScreen();
        console::setPlainOutput(-1);
        console::installMouseDriver(AdapterLikeDriver);
        console::setBackend({nullptr, scriptedPump});
        looks = 0;
        waits = 0;
        waitsWithInputUnread = 0;
        startForm();
    }
    void TearDown() override {
        console::setBackend({});
        console::uninstallMouseDriver();
        console::mouse_events::clear();
        console::clearKeys();
    }
};

// Every look of the first passes, in turn, is the one the input comes with;
// the form then runs until it has slept twice after it.
TEST_F(QuietWakeup, InputReadInByEitherLookIsTakenBeforeTheLoopSleeps) {
    for (Arrival kind : {Arrival::Key, Arrival::Press}) {
        for (int look = 1; look <= 2 * console::QuietChecks; ++look) {
            SCOPED_TRACE(testing::Message() << (kind == Arrival::Key ? "key" : "press") << " at look " << look);
            TearDown();
            SetUp();
            arrival = kind;
            arrivalLook = look;
            for (int pass = 0; pass < 40 && looks < look; ++pass) runPass();
            ASSERT_GE(looks, look);
            const int waitsBefore = waits;
            for (int pass = 0; pass < 40 && waits < waitsBefore + 2; ++pass) runPass();
            EXPECT_EQ(waitsWithInputUnread, 0);
            if (kind == Arrival::Key) {
                EXPECT_EQ(console::pendingKeys(), 0);
                EXPECT_EQ(state.zipLength, 1);
            } else {
                EXPECT_FALSE(console::mouse_events::changePending());
            }
        }
    }
}

}  // namespace
}  // namespace havrel
