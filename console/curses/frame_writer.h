// The form's frames written by us, not by curses: the changed cells become
// the terminal's own bytes (its terminfo strings for cursor addressing,
// attributes and colours, UTF-8 or its line-drawing set) in one buffer,
// sent with one write(). Curses keeps the terminal's set-up, modes, input
// and the too-small notice; it is never asked to draw a frame, so that a
// frame larger than its output buffer still leaves in one piece. Nor does
// it draw the too-small notice: its screens are kept at 80 x 25 whatever the
// terminal's size (see terminal.cpp), so everything beyond them is ours.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/colour_policy.h"

namespace havrel::console::frames {

// Reads the terminal's capabilities; after curses has started. colours:
// the palette shows colours.
void setUp(bool colours);

// The terminal's size, which curses does not know: where the right margin
// and the bottom right cell are. Nothing is drawn outside it.
void setScreenSize(int rowCount, int columnCount);

// How cells of this attribute byte look.
void defineLook(std::uint8_t attribute, const CellLook& look);

// A frame: the terminal's cursor is at (row, column), 0-based, or unknown
// when either is negative; attributes are normal.
void begin(int row, int column);

// One cell at (row, column), 0-based: a Unicode character, or an ASCII
// byte drawn from the line-drawing set when lineDrawing.
void cell(int row, int column, std::uint8_t attribute, char32_t character);
void asciiCell(int row, int column, std::uint8_t attribute, char byte, bool lineDrawing);

// Plain text in normal attributes from (row, column), 0-based, one byte a
// cell; what falls outside the terminal is left out.
void text(int row, int column, const char* bytes, std::size_t length);

// Ends the frame with normal attributes and the cursor at (row, column),
// and writes it; nothing is written for an empty frame.
void end(int row, int column);

}  // namespace havrel::console::frames
