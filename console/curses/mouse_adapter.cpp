#include "console/curses/mouse_adapter.h"

#include <unistd.h>

#include <csignal>
#include <cstddef>

#include "console/curses/curses_wide.h"
#include "console/keyboard.h"
#include "console/mouse_events.h"

namespace havrel::console {
namespace {

// Press and release for each button, never CLICKED: curses would merge a
// press and release that arrive together into one CLICKED event.
constexpr mmask_t WantedEvents = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
                                 BUTTON3_PRESSED | BUTTON3_RELEASED | REPORT_MOUSE_POSITION;

// Curses numbers buttons left, middle, right; the driver's bits are left 1,
// right 2, middle 4.
struct ButtonBits {
    mmask_t pressed;
    mmask_t released;
    int driverBit;
};
constexpr ButtonBits Buttons[] = {
    {BUTTON1_PRESSED, BUTTON1_RELEASED, ButtonLeft},
    {BUTTON2_PRESSED, BUTTON2_RELEASED, ButtonMiddle},
    {BUTTON3_PRESSED, BUTTON3_RELEASED, ButtonRight},
};

// Curses asks only for press and release reports; pointer motion needs the
// any-event mode, which curses neither sets nor clears.
constexpr char MotionOn[] = "\033[?1003h";
constexpr char MotionOff[] = "\033[?1003l";
volatile std::sig_atomic_t motionReportsOn = 0;

int pointerShown = -1;  // the driver's show counter: visible at 0

void writeAll(const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(STDOUT_FILENO, bytes, length);
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

std::uint16_t reset() {
    mmask_t got = mousemask(WantedEvents, nullptr);
    if (got == 0 || !has_mouse()) {
        mousemask(0, nullptr);
        return 0;
    }
    mouseinterval(0);
    startMotionReports();
    // Like a reset driver: pointer hidden, at the middle of the screen.
    pointerShown = -1;
    mouse_events::clear();
    mouse_events::setPosition(320, 100);
    return MouseDriverPresent;
}

// The pointer is the terminal's own; only the pairing of show and hide is
// kept, as callers expect.
void show() {
    if (pointerShown < 0) ++pointerShown;
}
void hide() { --pointerShown; }

MouseReading lastReading{};  // what the last read gave
bool reported = false;       // a report has come, at lastColumn, lastRow
int lastColumn = 0;
int lastRow = 0;

MouseReading read() {
    // The form polls without waiting for events, so fetch them here; when
    // the form has polled long enough with nothing new, wait for the
    // terminal (keyboard.h says why that changes nothing the form does).
    if (!mouse_events::changePending()) {
        pumpInput(0);
        if (!mouse_events::changePending() && quietCheck()) pumpInput(-1);
    }
    MouseReading reading = mouse_events::read();
    if (reading.buttons != lastReading.buttons || reading.x != lastReading.x || reading.y != lastReading.y) {
        inputTaken();
        lastReading = reading;
    }
    return reading;
}

void setPosition(std::int16_t x, std::int16_t y) { mouse_events::setPosition(x, y); }

}  // namespace

MouseDriver terminalMouseDriver() { return {reset, show, hide, read, setPosition}; }

void takeMouseEvents(bool formShown) {
    // Several reports read at once come back newest first: take them all,
    // then hand them on oldest first.
    MEVENT events[64];
    int n = 0;
    while (n < 64 && getmouse(&events[n]) == OK) ++n;
    for (int i = n - 1; i >= 0; --i) {
        int pressed = 0;
        int released = 0;
        for (const ButtonBits& b : Buttons) {
            if (formShown && (events[i].bstate & b.pressed)) pressed |= b.driverBit;
            if (events[i].bstate & b.released) released |= b.driverBit;
        }
        mouse_events::report(events[i].x, events[i].y, pressed, released);
        reported = true;
        lastColumn = events[i].x;
        lastRow = events[i].y;
    }
}

void releaseHeldButtons() {
    if (reported) mouse_events::report(lastColumn, lastRow, 0, ButtonLeft | ButtonRight | ButtonMiddle);
}

void setMouseOrigin(int column, int row) { mouse_events::setOrigin(column, row); }

bool stopMotionReports() {
    if (!motionReportsOn) return false;
    writeAll(MotionOff, sizeof MotionOff - 1);
    motionReportsOn = 0;
    return true;
}

void startMotionReports() {
    if (motionReportsOn) return;
    writeAll(MotionOn, sizeof MotionOn - 1);
    motionReportsOn = 1;
}

}  // namespace havrel::console
