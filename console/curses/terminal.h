// The console on the user's terminal: curses shows the cell memory, keys and
// mouse reports come from the terminal, and the terminal is given back as it
// was on every way out, signals included.
#pragma once

namespace havrel::console {

// Lends the console this terminal, as its backend and its mouse driver.
// Nothing on the terminal changes until the form starts the backend.
void useTerminal();

// Gives the terminal back: mouse reports off, modes and screen as before.
// Does nothing when the terminal was never taken.
void stopTerminal();

// True once the terminal has hung up: the form was ended for want of it.
bool terminalGone();

}  // namespace havrel::console
