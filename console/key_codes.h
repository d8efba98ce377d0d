// Keys as the terminal backend names them, turned into the form's codes: a
// key with a character is its byte, a key without one is 0 and then its PC
// scan code. The backend says only which key came, with which modifiers,
// or hands over the bytes of an escape sequence it did not know; it never
// pushes a code of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/utf8_decoder.h"

namespace havrel::console {

enum class NamedKey : std::uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, End, PageUp, PageDown, Up, Down, Left, Right, Insert, Delete,
    BackTab,
    KeypadEnter,
    Backspace,
    Other,  // a key the terminal names but the PC keyboard has no code for
};

// Modifier bits, as xterm counts them in its sequences (parameter minus 1).
inline constexpr int ModShift = 1;
inline constexpr int ModAlt = 2;
inline constexpr int ModCtrl = 4;

// The second code given for a key the form has no scan code for: no table
// of the form acts on it, but it is a key, so the help window closes on it.
inline constexpr std::uint8_t UnlistedScanCode = 255;

// The scan code of a key without a character, with its modifiers; the
// unlisted code where the PC keyboard has none.
std::uint8_t scanCodeOf(NamedKey key, int modifiers);

// Queues a named key: Backspace and keypad ENTER as their characters, the
// rest as an extended key.
void pushNamedKey(NamedKey key, int modifiers);

// Queues a character the terminal sent (Unicode): its code page 437 byte,
// or an unlisted extended key where the code page has none. A typed NUL
// is Ctrl+@, an extended key on the PC too.
void pushCharacter(std::uint32_t character);

// Queues what one byte of a typed character completes: in a UTF-8 locale
// (unicode) bytes are put together by the decoder; outside it the bytes
// past ASCII have no agreed meaning and are dropped (a backend in a
// single-byte locale such as Latin-1 gives their characters instead).
void pushTerminalByte(Utf8Decoder& decoder, bool unicode, std::uint8_t byte);

// Queues the key an ESC followed at once by these bytes stands for: an Alt
// chord (one character, UTF-8 encoded) or a control sequence (CSI "[..."
// or SS3 "O."). Known keys give their scan codes, everything else one
// unlisted extended key: never an ESC, which would end the form.
void pushEscapeSequence(const std::uint8_t* bytes, std::size_t length);

// How a backend gathers an escape sequence: after ESC, whether the byte
// that follows at once belongs to the sequence so far (bytes, length); a
// byte that does not is left for the next key. At most MaxEscapeSequence
// bytes are taken, so no input can make a sequence grow without bound.
inline constexpr std::size_t MaxEscapeSequence = 32;
bool escapeSequenceTakes(const std::uint8_t* bytes, std::size_t length, std::uint8_t next);
// Whether the sequence so far could take another byte at all.
bool escapeSequenceOpen(const std::uint8_t* bytes, std::size_t length);

}  // namespace havrel::console
