// Drives the form without a terminal: a fresh state and screen, keys pushed
// into the console's queue, a scripted mouse driver, and the cells read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace havrel::harness {

// One reading of the scripted mouse: buttons (1 left, 2 right, 4 middle) and
// the position in 0-based text cells.
struct MouseStep {
    std::int16_t buttons;
    std::int16_t column;
    std::int16_t row;
};

// A new form as start-up leaves it, minus finding the data file: initial
// state, empty key queue, the main image drawn, the mouse started (scripted
// when withMouse, else no driver), cursor in the zip field, attribute 0x0E.
void freshForm(bool withMouse = false);

// Pushes the bytes as typed keys and runs passes until all are read.
void type(std::string_view keys);
// Pushes an extended key (0, then its scan code) and runs passes until read.
void pressExtended(std::uint8_t scanCode);
// Runs passes until the key queue is empty.
void runUntilKeysRead();

// Each driver read takes the next step; past the end the last position is
// reported with no button down.
void scriptMouse(std::vector<MouseStep> steps);
int mouseReads();              // reads made of the scripted driver so far
int pointerShown();            // show calls less hide calls
int pointerHides();            // hide calls: one per button redraw
std::int16_t pointerX();       // last position set through the driver
std::int16_t pointerY();
// Bytes of stack between the shallowest and the deepest driver read: stays
// small unless calls nest.
long mouseStackSpread();

// The characters of cells first..last of a row, as they are on screen.
std::string cells(int row, int first, int last);
// The attribute of every cell first..last of a row when they all agree, else -1.
int uniformAttribute(int row, int first, int last);

// Field texts as state holds them: the first length characters.
std::string zipField();
std::string cityField();
std::string stateField();

}  // namespace havrel::harness
