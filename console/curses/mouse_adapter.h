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

// Lets go of every button held, as a change the form's next read sees:
// after a stop (Ctrl+Z) or when the terminal has gone, no release will come.
void releaseHeldButtons();

// Where the 80 x 25 screen stands in the terminal, 0-based.
void setMouseOrigin(int column, int row);

// Turn the pointer motion reports off (saying whether they were on) and on
// again, around a suspension and before the terminal is given back. Only
// write(2), so signal handlers may call them.
bool stopMotionReports();
void startMotionReports();

}  // namespace havrel::console
