// The text console's screen: an 80 x 25 cell memory in image layout (a
// character byte, then its colour attribute, row-major), one cursor and the
// current attribute. Every console operation acts on this memory; a presenter
// shows it on a real terminal, and tests read it directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace havrel::console {

inline constexpr std::int16_t ScreenColumns = 80;
inline constexpr std::int16_t ScreenRows = 25;
inline constexpr std::size_t ScreenBytes = std::size_t{ScreenColumns} * ScreenRows * 2;

using ScreenImage = std::array<std::uint8_t, ScreenBytes>;

// Byte offset of the cell at 1-based column and row.
constexpr std::size_t cellOffset(int column, int row) {
    return (static_cast<std::size_t>(row - 1) * ScreenColumns + static_cast<std::size_t>(column - 1)) * 2;
}

void putScreenImage(const ScreenImage& image);  // all cells; the cursor stays
void saveScreen(ScreenImage& buffer);
void restoreScreen(const ScreenImage& buffer);
void setCursor(std::int16_t column, std::int16_t row);  // 1-based; off-screen is ignored
std::int16_t cursorColumn();
std::int16_t cursorRow();
void setTextAttribute(std::uint8_t attribute);
std::uint8_t currentAttribute();

// Formatted text at the cursor in the current attribute. Every character of
// the result, a zero too, fills one cell; the cursor wraps after column 80 and
// the screen scrolls below row 25; a line feed moves one row down.
[[gnu::format(printf, 1, 2)]] void printAtCursor(const char* format, ...);

// Exactly count bytes at the cursor in the current attribute, one cell each
// whatever its value: a zero or a control byte is stored as it is and shows
// as the code page's glyph (or blank), never as a cursor move. The cursor
// advances and wraps as with printAtCursor. For bytes from the data file,
// which printAtCursor("%s") would stop at a zero or move on at a line feed.
void printCellsAtCursor(const char* bytes, std::int16_t count);

// Plain text at the cursor, each cell keeping its attribute; a line feed
// starts the next row. Also written to the plain-output descriptor if set.
void printPlain(const char* text);

void clearScreen();  // spaces in the current attribute, cursor to (1,1)

// For the presenter and for tests.
const ScreenImage& screenCells();
std::uint8_t cellCharacter(int column, int row);
std::uint8_t cellAttribute(int column, int row);
std::uint32_t takeDirtyRows();  // bit r-1 set for each row changed since the last call

// Where printPlain also writes (a file descriptor), or -1 for nowhere. Before
// the terminal starts this is standard output, so messages work in a pipe.
void setPlainOutput(int fileDescriptor);

// Back to a blank screen, cursor (1,1), attribute 0x07: for tests.
void resetScreen();

}  // namespace havrel::console
