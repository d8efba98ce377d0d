// What the terminal mouse adapter knows between two driver reads: the buttons
// with the changes no read has seen yet, and the pointer's position in driver
// units (8 per cell) on the 80 x 25 screen, wherever that stands in the
// terminal. Free of curses, so tests can feed it events.
//
// Terminals send reports in bursts: a quick click's press and release often
// arrive together. The form only ever asks "what is down now?", so each
// button change is queued and a read takes at most one of them: the press is
// seen by one read and the release by a later one, and no click is lost.
#pragma once

#include "console/mouse_driver.h"

namespace havrel::console::mouse_events {

void clear();  // buttons up, nothing queued, position (0, 0); the origin stays

// Where the screen's top left cell stands in the terminal, 0-based.
void setOrigin(int column, int row);

// A report at a 0-based terminal cell: buttons pressed and released (bits as
// in MouseReading), or neither for a motion.
void report(int column, int row, int pressed, int released);

void setPosition(int x, int y);  // driver units, clamped to the screen

bool changePending();  // a button change that no read has taken yet
bool buttonHeld();     // some button down as far as reads have seen
MouseReading read();   // takes the oldest queued change, if any

}  // namespace havrel::console::mouse_events
