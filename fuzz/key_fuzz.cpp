// Fuzz target for the pure parts of the terminal input: the UTF-8 decoder,
// the step from a curses key or character to the form's key codes
// (takeKey), and the mouse event queue. Turning a terminal's escape
// sequences into key codes is done inside curses (keypad and define_key)
// and cannot be fuzzed without a terminal; this target starts where curses
// hands over, as the key reader does.
//
// Input: the first byte picks the mode (bit 0: UTF-8 locale, bit 1: mouse
// commands in the stream). In the stream, FF H L is the curses function key
// 256 + (H L modulo 512); with mouse commands on, FE C C R R P Q is a mouse
// report at column and row (16 bits each, from origin 0) pressing P and
// releasing Q, FD a driver read. Every other byte goes through the decoder
// as curses' getch would give it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "console/key_reader.h"
#include "console/keyboard.h"
#include "console/mouse_events.h"
#include "console/utf8_decoder.h"
#include "scratch.h"

namespace {

using namespace havrel;
using havrel::fuzz::fail;

constexpr std::uint8_t ScanCodes[] = {
    59, 60, 61, 62, 63, 64, 65, 66, 67, 68,  // F1 to F10
    console::scan::Home, console::scan::Up,   console::scan::PageUp, console::scan::Left,   console::scan::Right,
    console::scan::End,  console::scan::Down, console::scan::PageDown, console::scan::Insert, console::scan::Delete,
    console::scan::ShiftTab,
};

bool knownScanCode(std::uint8_t code) {
    for (std::uint8_t s : ScanCodes)
        if (s == code) return true;
    return false;
}

// The queued codes after one key: none, one character code (never 0), or 0
// and a scan code the form knows.
void checkQueued(bool functionKey, std::uint32_t code) {
    int n = console::pendingKeys();
    if (n == 0) return;
    std::uint8_t first = console::readKey();
    if (first == 0) {
        if (n != 2) fail("extended key without its scan code", std::to_string(code));
        std::uint8_t scanCode = console::readKey();
        if (!functionKey || !knownScanCode(scanCode)) fail("unknown scan code queued", std::to_string(scanCode));
        return;
    }
    if (n != 1) fail("one key queued as several codes", std::to_string(code));
    if (functionKey && first != console::KeyBackspace && first != console::KeyEnter)
        fail("function key queued as a character", std::to_string(code));
    if (!functionKey && code < 128 && code != 127 && code != '\n' && first != code)
        fail("ASCII character changed on its way in", std::to_string(code));
}

void takeCharacter(std::uint32_t code) {
    console::takeKey(false, code);
    checkQueued(false, code);
}

// What the UTF-8 bytes of a scalar value are, written out independently of
// the decoder.
std::string encode(std::uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool scalar(std::int32_t c) { return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// A well-formed character after any bytes at all comes out whole: the
// decoder never lets a broken sequence before it swallow it.
void checkRecovery(console::Utf8Decoder decoder, std::uint32_t c) {
    if (!scalar(static_cast<std::int32_t>(c))) return;
    std::string bytes = encode(c);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::int32_t got = console::feedUtf8(decoder, static_cast<std::uint8_t>(bytes[i]));
        bool last = i + 1 == bytes.size();
        if (last ? got != static_cast<std::int32_t>(c) : got != -1)
            fail("a well-formed character after stray bytes is not decoded", std::to_string(c));
    }
}

// The mouse queue against a model: every change of the buttons is read in
// order while no more than the queue holds are waiting, the last state is
// always read, and positions stay on the screen.
struct MouseModel {
    int buttons = 0;
    std::deque<int> changes;
    bool overflowed = false;
};

void mouseReport(MouseModel& m, int column, int row, int pressed, int released) {
    console::mouse_events::report(column, row, pressed, released);
    int now = ((m.buttons | pressed) & ~released) & 7;
    if (now != m.buttons) {
        m.buttons = now;
        m.changes.push_back(now);
        if (m.changes.size() > 16) m.overflowed = true;
    }
}

void mouseRead(MouseModel& m) {
    if (!m.overflowed && console::mouse_events::changePending() != !m.changes.empty())
        fail("mouse queue holds a change the reports did not make, or lost one");
    console::MouseReading r = console::mouse_events::read();
    if (r.buttons < 0 || r.buttons > 7) fail("mouse buttons out of range", std::to_string(r.buttons));
    if (r.x < 0 || r.x > 80 * 8 - 1 || r.y < 0 || r.y > 25 * 8 - 1)
        fail("mouse position off the screen", std::to_string(r.x) + "," + std::to_string(r.y));
    if (m.changes.empty()) return;
    int expected = m.changes.front();
    m.changes.pop_front();
    if (!m.overflowed && r.buttons != expected) fail("mouse change lost or out of order", std::to_string(r.buttons));
    if (!console::mouse_events::changePending()) {
        if (r.buttons != m.buttons) fail("last mouse state not read", std::to_string(r.buttons));
        m.changes.clear();
        m.overflowed = false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool unicode = data[0] & 1;
    const bool mouse = data[0] & 2;
    console::clearKeys();
    console::mouse_events::clear();
    console::mouse_events::setOrigin(0, 0);
    console::Utf8Decoder decoder;
    MouseModel model;

    for (std::size_t i = 1; i < size; ++i) {
        std::uint8_t byte = data[i];
        if (byte == 0xFF && i + 2 < size) {
            std::uint32_t code = 256 + ((data[i + 1] << 8 | data[i + 2]) % 512);
            i += 2;
            decoder = {};
            console::takeKey(true, code);
            checkQueued(true, code);
            continue;
        }
        if (mouse && byte == 0xFE && i + 6 < size) {
            int column = static_cast<std::int16_t>(data[i + 1] << 8 | data[i + 2]);
            int row = static_cast<std::int16_t>(data[i + 3] << 8 | data[i + 4]);
            mouseReport(model, column, row, data[i + 5], data[i + 6]);
            i += 6;
            continue;
        }
        if (mouse && byte == 0xFD) {
            mouseRead(model);
            continue;
        }
        std::int32_t c = unicode ? console::feedUtf8(decoder, byte) : (byte < 128 ? byte : -1);
        if (unicode && i + 3 < size) {
            // The next bytes, taken as a code point, must survive whatever
            // state the decoder is in now.
            checkRecovery(decoder, static_cast<std::uint32_t>(data[i + 1] << 16 | data[i + 2] << 8 | data[i + 3]) % 0x110000);
        }
        if (c == -1) continue;
        if (!scalar(c)) fail("decoder gave no scalar value", std::to_string(c));
        if (byte < 0x80 && c != byte) fail("ASCII byte not given back at once", std::to_string(byte));
        takeCharacter(static_cast<std::uint32_t>(c));
    }
    // The decoder's state mid-sequence, too.
    if (unicode) checkRecovery(decoder, 0x20AC);
    while (console::mouse_events::changePending()) mouseRead(model);
    return 0;
}
