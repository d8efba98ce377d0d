// What the terminal's description says it can do, asked before curses takes
// the terminal and while it has it.
#pragma once

namespace havrel::console {

enum class TerminalType { Usable, Unknown, NoCursorAddressing };

// Looks the terminal type (TERM) up for standard output: a type curses does
// not know, or one that cannot put the cursor at a cell (dumb), cannot show
// the form.
TerminalType checkTerminalType();

// The size curses found for the terminal at that look, as rows and columns,
// or 0 where it found none: the system's answer then, otherwise the
// description's own. For a terminal whose system size reads as 0 x 0 (a
// serial line, say), as curses would take it.
int describedRows();
int describedColumns();

// While curses has the terminal: whether it keeps the user's screen apart
// (an alternate screen), so that the form's last image goes with it at the end.
bool hasAlternateScreen();

// After curses has given the terminal back: the cursor to the top left.
void cursorHome();

}  // namespace havrel::console
