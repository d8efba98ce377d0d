/*
 * Keeps the console's picture in one static cell array and notes changed rows as bits in
 * dirtyRows, which takeDirtyRows hands over and zeroes. The print functions store through
 * putCharacter, which marks the row and then moves the cursor by way of advance, lineFeed and, on
 * the last row, scrollUp. They share one cursor, so a print continues where the one before it
 * stopped.
 */
#include "console/screen.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace havrel::console {
namespace {

ScreenImage cells{};
std::int16_t column = 1;
std::int16_t row = 1;
std::uint8_t attribute = 0x07;
std::uint32_t dirtyRows = 0;
int plainOutput = -1;

constexpr std::uint32_t AllRows = (1u << ScreenRows) - 1;

void markRow(int r) { dirtyRows |= 1u << (r - 1); }

void scrollUp() {
    // The ranges overlap, hence memmove: 3840 bytes from offset 160 move to 0, which puts rows 2
    // to 25 in rows 1 to 24.
    std::memmove(cells.data(), cells.data() + cellOffset(1, 2), cellOffset(1, ScreenRows));
    for (int c = 1; c <= ScreenColumns; ++c) {
        cells[cellOffset(c, ScreenRows)] = ' ';
        cells[cellOffset(c, ScreenRows) + 1] = attribute;
    }
    dirtyRows = AllRows;
}

void lineFeed() {
    if (row == ScreenRows) {
        scrollUp();
    } else {
        ++row;
    }
}

void advance() {
    if (++column > ScreenColumns) {
        column = 1;
        lineFeed();
    }
}

// One character at the cursor; keepAttribute leaves the cell's colour alone.
void putCharacter(std::uint8_t ch, bool keepAttribute) {
    std::size_t at = cellOffset(column, row);
    cells[at] = ch;
    if (!keepAttribute) cells[at + 1] = attribute;
    // Marked before advance, which may change row. A character put at column 80 of row 25 scrolls
    // at once and so ends up in row 24.
    markRow(row);
    advance();
}

}  // namespace

void putScreenImage(const ScreenImage& image) {
    cells = image;
    dirtyRows = AllRows;
}

void saveScreen(ScreenImage& buffer) { buffer = cells; }

void restoreScreen(const ScreenImage& buffer) { putScreenImage(buffer); }

void setCursor(std::int16_t c, std::int16_t r) {
    // The cursor staying in range is what keeps putCharacter's offset inside the cells.
    if (c < 1 || c > ScreenColumns || r < 1 || r > ScreenRows) return;
    column = c;
    row = r;
}

std::int16_t cursorColumn() { return column; }
std::int16_t cursorRow() { return row; }
void setTextAttribute(std::uint8_t a) { attribute = a; }
std::uint8_t currentAttribute() { return attribute; }

void printAtCursor(const char* format, ...) {
    // The formats in use are short; a longer result is cut, never overrun.
    char text[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf returns the length the whole result would have had: for 300, only the 255
    // characters that fit are printed.
    if (length > static_cast<int>(sizeof text) - 1) length = sizeof text - 1;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            // The column stays as it is here, whereas printPlain goes back to column 1.
            lineFeed();
        } else {
            putCharacter(static_cast<std::uint8_t>(text[i]), false);
        }
    }
}

void printCellsAtCursor(const char* bytes, std::int16_t count) {
    for (std::int16_t i = 0; i < count; ++i) putCharacter(static_cast<std::uint8_t>(bytes[i]), false);
}

void printPlain(const char* text) {
    std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            column = 1;
            lineFeed();
        } else {
            putCharacter(static_cast<std::uint8_t>(text[i]), true);
        }
    }
    if (plainOutput >= 0) {
        // Unbuffered, as the message must be out before the process ends.
        std::size_t done = 0;
        // write may take only part of the text, so each pass goes on from done; an error drops the
        // rest.
        while (done < length) {
            ssize_t n = ::write(plainOutput, text + done, length - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
}

void clearScreen() {
    for (std::size_t at = 0; at < ScreenBytes; at += 2) {
        cells[at] = ' ';
        cells[at + 1] = attribute;
    }
    dirtyRows = AllRows;
    column = 1;
    row = 1;
}

const ScreenImage& screenCells() { return cells; }
std::uint8_t cellCharacter(int c, int r) { return cells[cellOffset(c, r)]; }
std::uint8_t cellAttribute(int c, int r) { return cells[cellOffset(c, r) + 1]; }

std::uint32_t takeDirtyRows() {
    std::uint32_t rows = dirtyRows;
    dirtyRows = 0;
    return rows;
}

void setPlainOutput(int fileDescriptor) { plainOutput = fileDescriptor; }

void resetScreen() {
    // Set first, because clearScreen fills the cells with the current attribute.
    attribute = 0x07;
    clearScreen();
}

}  // namespace havrel::console
