// Fuzz target for the terminal input that needs no terminal library: the
// UTF-8 decoder, the step from a typed byte, a key the backend names, or an
// escape sequence to the form's key codes (console/key_codes), the mouse
// report parser (console/mouse_reports) and the mouse event queue. The
// escape sequence is gathered byte by byte as the key reader does
// (escapeSequenceTakes and escapeSequenceOpen), with every byte arriving at
// once; only what curses itself decodes (its keypad table) is left out.
//
// Input: the first byte picks the mode (bit 0: UTF-8 locale, bit 1: mouse
// commands in the stream). In the stream:
//   1B ...      ESC and the bytes that follow at once: one escape sequence
//   FC          a pause: an escape sequence being gathered ends here
//   FF K M      the named key K (modulo the count of names), modifiers M & 7
//   FE E ...    with mouse commands on: a mouse report in the encoding E & 1
//               (0 X10, 1 SGR), its bytes fed to the parser until it is
//               done or refuses one (which is then input of its own)
//   FD          with mouse commands on: a driver read
// Every other byte is typed as the terminal sends it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/mouse_events.h"
#include "console/mouse_reports.h"
#include "console/utf8_decoder.h"
#include "scratch.h"

namespace {

using namespace havrel;
using havrel::fuzz::fail;

// What one key queued: nothing, one character code (never 0), or 0 and a
// scan code (never 0: the unlisted code stands for a key the form has no
// code for). Gives the character, 0 for an extended key, -1 for nothing.
int takeQueued(const char* what) {
    int n = console::pendingKeys();
    if (n == 0) return -1;
    std::uint8_t first = console::readKey();
    if (first == 0) {
        if (n != 2) fail("extended key without its scan code", what);
        if (console::readKey() == 0) fail("scan code 0 queued", what);
        return 0;
    }
    if (n != 1) fail("one key queued as several codes", what);
    return first;
}

void typeByte(console::Utf8Decoder& decoder, bool unicode, std::uint8_t byte) {
    console::pushTerminalByte(decoder, unicode, byte);
    int got = takeQueued("typed byte");
    if (byte < 0x80 && byte != 0 && byte != 127 && got != byte)
        fail("ASCII character changed on its way in", std::to_string(byte));
    if (byte == 127 && got != console::KeyBackspace) fail("byte 127 is not Backspace");
    if (byte == 0 && got != 0) fail("a typed NUL is not an extended key");
    if (!unicode && byte >= 0x80 && got != -1) fail("a byte past ASCII queued outside a UTF-8 locale");
}

// The bytes of an escape sequence after ESC, gathered as the key reader
// gathers them; from is the first byte after the ESC. Gives where the input
// goes on.
std::size_t takeEscape(const std::uint8_t* data, std::size_t size, std::size_t from) {
    std::uint8_t bytes[console::MaxEscapeSequence];
    std::size_t length = 0;
    std::size_t at = from;
    while (at < size && data[at] != 0xFC) {
        if (!console::escapeSequenceTakes(bytes, length, data[at])) break;
        if (length >= console::MaxEscapeSequence) fail("escape sequence grows past its bound");
        bytes[length++] = data[at++];
        if (!console::escapeSequenceOpen(bytes, length)) break;
    }
    if (length == console::MaxEscapeSequence && bytes[0] == '[') {
        // The reader drops what is left of a control sequence too long for
        // any key: its parameters and its final byte.
        while (at < size && data[at] >= 0x20 && data[at] <= 0x3F) ++at;
        if (at < size && data[at] >= 0x40 && data[at] <= 0x7E) ++at;
    }
    console::pushEscapeSequence(bytes, length);
    int got = takeQueued("escape sequence");
    if (got == -1) fail("an escape sequence queued no key");
    if (length == 0 && got != console::KeyEscape) fail("a lone ESC is not ESC");
    // An ESC would end the form: only the user's own lone ESC may.
    if (length > 0 && got == console::KeyEscape)
        fail("an escape sequence queued ESC", std::string(reinterpret_cast<const char*>(bytes), length));
    return at;
}

void namedKey(std::uint8_t which, std::uint8_t modifiers) {
    auto key = static_cast<console::NamedKey>(which % (static_cast<int>(console::NamedKey::Other) + 1));
    int mods = modifiers & 7;
    console::pushNamedKey(key, mods);
    int got = takeQueued("named key");
    if (got == -1) fail("a named key queued nothing");
    bool character = mods == 0 && (key == console::NamedKey::Backspace || key == console::NamedKey::KeypadEnter);
    if (character ? got == 0 : got != 0) fail("a named key queued the wrong kind of code", std::to_string(which));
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

void applyReport(MouseModel& m, int pressed, int released) {
    int now = ((m.buttons | pressed) & ~released) & 7;
    if (now != m.buttons) {
        m.buttons = now;
        m.changes.push_back(now);
        if (m.changes.size() > 16) m.overflowed = true;
    }
}

// A report taken from the stream: the parser never takes more than a real
// report can hold, and what it decodes goes to the queue as the adapter
// hands it on. Gives where the input goes on.
std::size_t mouseReport(MouseModel& m, const std::uint8_t* data, std::size_t size, std::size_t at) {
    namespace reports = console::mouse_reports;
    reports::ReportReader reader;
    reports::startReport(reader, data[at++] & 1 ? reports::Encoding::Sgr : reports::Encoding::X10);
    std::size_t taken = 0;
    while (at < size) {
        reports::Progress progress = reports::feedReport(reader, data[at]);
        if (progress == reports::Progress::Invalid) return at;  // the byte is input of its own
        ++at;
        if (++taken > 24) fail("a mouse report takes more bytes than any report has");
        if (progress == reports::Progress::Done) {
            reports::MouseReport r = reports::decodeReport(reader);
            if ((r.pressed & ~7) || (r.released & ~7) || (r.pressed & r.released))
                fail("a mouse report both presses and releases a button, or names no button");
            reports::deliverReport(reader, true);
            applyReport(m, r.pressed, r.released);
            return at;
        }
    }
    return at;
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

    std::size_t i = 1;
    while (i < size) {
        std::uint8_t byte = data[i++];
        if (byte == 0x1B) {
            decoder = {};
            i = takeEscape(data, size, i);
            continue;
        }
        if (byte == 0xFC) continue;
        if (byte == 0xFF && i + 1 < size) {
            decoder = {};
            namedKey(data[i], data[i + 1]);
            i += 2;
            continue;
        }
        if (mouse && byte == 0xFE && i < size) {
            i = mouseReport(model, data, size, i);
            continue;
        }
        if (mouse && byte == 0xFD) {
            mouseRead(model);
            continue;
        }
        if (unicode && i + 2 < size) {
            // The next bytes, taken as a code point, must survive whatever
            // state the decoder is in after this one.
            console::Utf8Decoder after = decoder;
            (void)console::feedUtf8(after, byte);
            checkRecovery(after, static_cast<std::uint32_t>(data[i] << 16 | data[i + 1] << 8 | data[i + 2]) % 0x110000);
        }
        typeByte(decoder, unicode, byte);
    }
    // The decoder's state mid-sequence, too.
    if (unicode) checkRecovery(decoder, 0x20AC);
    while (console::mouse_events::changePending()) mouseRead(model);
    return 0;
}
