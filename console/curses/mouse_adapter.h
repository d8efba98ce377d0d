// The mouse driver on the terminal's own mouse reports, read from the same
// input as the keys. Reporting starts when the form resets the driver.
#pragma once

#include "console/mouse_driver.h"

namespace havrel::console {

MouseDriver terminalMouseDriver();

// Takes every mouse report curses holds; called when a read gives KEY_MOUSE.
// While the form is not shown (the terminal too small) presses are dropped,
// so that no click lands on a button nobody can see; releases still count,
// so that a button held while the terminal shrank does not stay down.
void takeMouseEvents(bool formShown);

// The key codes curses gives for the opening bytes of a mouse report (see
// mouse_reports.h), which the adapter reads and decodes itself: curses' own
// decoding takes a motion report for a press. takeMouseReport reads the rest
// of the report that key opened.
bool isMouseReportStart(int key);
void takeMouseReport(int key, bool formShown);

// Lets go of every button held, as a change the form's next read sees:
// after a stop (Ctrl+Z) or when the terminal has gone, no release will come.
void releaseHeldButtons();

// Where the 80 x 25 screen stands in the terminal, 0-based.
void setMouseOrigin(int column, int row);

// The terminal's size: once it is beyond what X10 reports can say, SGR
// reports are asked for, from then on.
void setTerminalExtent(int columns, int rows);

// Turn the pointer motion reports off (saying whether they were on) and on
// again, around a suspension and before the terminal is given back. Only
// write(2), so signal handlers may call them.
bool stopMotionReports();
void startMotionReports();

// On the way out: turns every mouse report off, then reads and drops what
// the terminal sent before it saw that; otherwise those bytes would reach
// the shell and be echoed there. The terminal is asked for its attributes
// behind "reports off", and everything up to its answer is dropped (two
// seconds at most, for one that does not answer); where the description
// names no such request, until the input has been quiet for a moment (at
// most a fraction of a second in all). Call it before the terminal's
// modes are given back, on the way out and before a suspension (curses
// turns its reports on again when it takes the terminal back). Only write,
// poll and read: signal handlers may call it. Does nothing unless reports
// were started since the last call.
void discardMouseReports();

}  // namespace havrel::console
