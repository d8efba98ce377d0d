#include "app/mouse_service.h"

#include "app/form_state.h"
#include "console/mouse_driver.h"
#include "form/editors.h"

namespace havrel {
namespace {

// True while a poll is clearing the form for a middle press and waiting for
// its release. Clearing redraws the buttons, whose wait for a held left
// button polls again; that inner poll sees the same middle press and must
// not clear and wait a second time, or holding both buttons would nest one
// call per poll without limit.
bool clearingForMiddle = false;

std::int16_t cellOf(std::int16_t units) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(units) / UnitsPerCell); }

void poll() {
    const console::MouseDriver& driver = console::mouseDriver();
    console::MouseReading first = driver.read();
    state.mouseLeftDown = (first.buttons & console::ButtonLeft) ? 1 : 0;
    state.mouseRow = cellOf(first.y);
    state.mouseColumn = cellOf(first.x);
    std::int16_t rightSeen = first.buttons & console::ButtonRight;
    if ((first.buttons & console::ButtonMiddle) && state.helpActive == 0 && !clearingForMiddle) {
        clearingForMiddle = true;
        clearForm();
        // Once per press: wait here for the release. These readings change
        // nothing in the state but one: the driver hands on button changes
        // one per reading, so a right button pressed with the middle one may
        // first show here, and it still ends the program once the middle
        // button is up.
        for (;;) {
            std::int16_t buttons = driver.read().buttons;
            rightSeen |= buttons & console::ButtonRight;
            if (!(buttons & console::ButtonMiddle)) break;
        }
        clearingForMiddle = false;
    }
    if (rightSeen && state.helpActive == 0) state.lastKey = 27;
}

}  // namespace

void mouseService(std::int16_t operation) {
    if (state.mouseEnabled == 0) return;
    const console::MouseDriver& driver = console::mouseDriver();
    switch (operation) {
        case MouseInit:
            if (driver.reset() != console::MouseDriverPresent) {
                state.mouseEnabled = 0;
                return;
            }
            driver.show();
            driver.setPosition(PointerStartX, PointerStartY);
            break;
        case MouseShutdown:
        case MouseHide:
            driver.hide();
            break;
        case MouseShow:
            driver.show();
            break;
        case MousePoll:
            poll();
            break;
        default:
            break;
    }
}

}  // namespace havrel
