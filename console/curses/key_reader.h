// The terminal's keys as curses reports them, handed to the console by
// their neutral names (key_codes.h): no curses key code goes further.
#pragma once

#include <cstdint>

namespace havrel::console {

// How long the bytes of one key may straggle: after a lone ESC, and between
// the bytes of a sequence. Short, because a lone ESC ends the form.
inline constexpr int EscapeDelayMs = 25;

// Teaches curses the sequences terminals send for the form's keys that the
// terminal's description does not list. Called once curses has started.
void defineKeySequences();

// A curses function key code (KEY_MIN and above, not KEY_MOUSE or
// KEY_RESIZE), with modifiers held besides those the code itself names.
void takeFunctionKey(int code, int modifiers);

// The rest of a control sequence that is no key: its remaining parameter
// and intermediate bytes and its final byte go, so that none of them is
// taken for a typed character; a byte that cannot be in it is left unread.
void dropRestOfSequence();

// Curses gave ESC: reads what follows it at once and queues the one key
// that the whole stands for, a lone ESC only when nothing followed.
void takeEscape();

}  // namespace havrel::console
