// The terminal's keys as the form's key codes: a character key is its code
// page 437 byte, a key without a character goes in as 0 and its PC scan code.
#pragma once

#include <cstdint>

namespace havrel::console {

// Teaches curses the sequences terminals send for the form's keys that the
// terminal's description does not list; otherwise they would arrive as a
// lone ESC, which ends the form. Called once curses has started.
void defineKeySequences();

// One result of curses' wide read: a function key code (functionKey) or a
// character. Queues the form's codes for it; keys the form has no code for
// are dropped.
void takeKey(bool functionKey, std::uint32_t code);

}  // namespace havrel::console
