#include "console/keyboard.h"

#include <array>
#include <cstddef>

namespace havrel::console {
namespace {

// A typed burst (a held key) fits many times over. The terminal layer stops
// reading while it is full, so a longer paste waits in the terminal; a push
// onto a full queue drops the key rather than overwrite one not yet read.
std::array<std::uint8_t, 256> queue{};
std::size_t head = 0;
std::size_t count = 0;
Backend source;
int quiet = 0;  // checks in a row that found nothing new

}  // namespace

void setBackend(const Backend& b) { source = b; }

bool startBackend() { return source.start ? source.start() : true; }

void pumpInput(int waitMs) {
    if (source.pump) source.pump(waitMs);
}

bool keyWaiting() {
    if (count == 0) pumpInput(0);
    if (count == 0 && quietCheck()) pumpInput(-1);
    return count > 0;
}

void inputTaken() { quiet = 0; }

bool quietCheck() {
    if (quiet < QuietChecks) ++quiet;
    return quiet >= QuietChecks;
}

std::uint8_t readKey() {
    while (count == 0) {
        if (!source.pump) return 0;
        source.pump(-1);
    }
    std::uint8_t code = queue[head];
    head = (head + 1) % queue.size();
    --count;
    inputTaken();
    return code;
}

void pushKey(std::uint8_t code) {
    if (count == queue.size()) return;
    queue[(head + count) % queue.size()] = code;
    ++count;
    // New input, whichever check's look at the terminal brought it: the
    // mouse poll's look reads keys too, and a check that then counted itself
    // quiet could let the loop sleep with this key unread.
    inputTaken();
}

void pushExtendedKey(std::uint8_t scanCode) {
    // Both codes or neither, so a full queue never splits a key.
    if (count + 2 > queue.size()) return;
    pushKey(0);
    pushKey(scanCode);
}

int pendingKeys() { return static_cast<int>(count); }

int keyRoom() { return static_cast<int>(queue.size() - count); }

void clearKeys() {
    head = 0;
    count = 0;
    quiet = 0;
}

}  // namespace havrel::console
