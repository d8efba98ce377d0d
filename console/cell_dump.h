// For end-to-end tests only: lets a test read what the form shows in a real
// terminal emulator, where no capture of the screen exists. With
// HAVREL_TEST_CELL_DUMP naming a file that does not exist yet, every drawn
// screen is written to it: the 4000 bytes of cell memory (character and
// attribute, row-major), then the cursor's 1-based column and row, one byte
// each. So the file always holds the screen as last drawn, and after the
// program ends the last form it showed (the cleared screen at the end is
// not drawn). No user needs it; without the variable nothing happens.
#pragma once

namespace havrel::console {

// Creates the file the variable names; never opens one that exists or
// follows a symbolic link. Call before the terminal is taken: a failure is
// told on standard error and leaves the program as without the variable.
void openCellDump();

// Writes the screen as it stands, when the file is open.
void writeCellDump();

}  // namespace havrel::console
