#include "console/mouse_events.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "console/keyboard.h"
#include "console/screen.h"

namespace havrel::console::mouse_events {
namespace {

constexpr int UnitsPerCell = 8;
constexpr int MaxX = ScreenColumns * UnitsPerCell - 1;
constexpr int MaxY = ScreenRows * UnitsPerCell - 1;
constexpr int AllButtons = ButtonLeft | ButtonRight | ButtonMiddle;

// Sixteen changes are eight clicks ahead of the reads, far more than a
// hand makes between two passes of the form's loop.
std::array<MouseReading, 16> queue{};
std::size_t head = 0;
std::size_t count = 0;

int seenButtons = 0;    // the buttons as the last read reported them
int latestButtons = 0;  // the buttons after every report so far
MouseReading position{};
int originColumn = 0;
int originRow = 0;

std::int16_t clampTo(int value, int high) { return static_cast<std::int16_t>(std::clamp(value, 0, high)); }

void queueChange(MouseReading change) {
    if (count == queue.size()) {
        // Full: the newest state replaces the last one queued, so the final
        // state is always right even if an intermediate one is lost.
        queue[(head + count - 1) % queue.size()] = change;
        return;
    }
    queue[(head + count) % queue.size()] = change;
    ++count;
}

}  // namespace

void clear() {
    head = count = 0;
    seenButtons = latestButtons = 0;
    position = {};
}

void setOrigin(int column, int row) {
    originColumn = column;
    originRow = row;
}

void report(int column, int row, int pressed, int released) {
    const MouseReading before = position;
    position.x = clampTo((column - originColumn) * UnitsPerCell, MaxX);
    position.y = clampTo((row - originRow) * UnitsPerCell, MaxY);
    int buttons = ((latestButtons | pressed) & ~released) & AllButtons;
    // New input, even when the keyboard's look at the terminal brought it:
    // the form's loop must not sleep before a read has seen it.
    if (buttons != latestButtons || position.x != before.x || position.y != before.y) inputTaken();
    if (buttons == latestButtons) return;
    latestButtons = buttons;
    queueChange({static_cast<std::int16_t>(buttons), position.x, position.y});
}

void setPosition(int x, int y) {
    position.x = clampTo(x, MaxX);
    position.y = clampTo(y, MaxY);
}

bool changePending() { return count > 0; }

bool buttonHeld() { return seenButtons != 0; }

MouseReading read() {
    if (count == 0) return {static_cast<std::int16_t>(seenButtons), position.x, position.y};
    MouseReading change = queue[head];
    head = (head + 1) % queue.size();
    --count;
    seenButtons = change.buttons;
    return change;
}

}  // namespace havrel::console::mouse_events
