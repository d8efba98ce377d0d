#include "console/curses/frame_writer.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "console/curses/curses_wide.h"
#include "console/curses/terminal_output.h"
#include <term.h>

namespace havrel::console::frames {
namespace {

// Ample for the whole 80 x 25 screen of any terminal, every cell with its
// own cursor move and attributes; what would not fit is sent first.
std::array<char, 32768> frame{};
std::size_t used = 0;

void flush() {
    writeToTerminal(frame.data(), used);
    used = 0;
}

inline int addByte(int c) {
    if (used == frame.size()) flush();
    frame[used++] = static_cast<char>(c);
    return c;
}

void addBytes(const char* text, std::size_t length) {
    if (used + length > frame.size()) flush();
    if (length > frame.size()) return;
    std::memcpy(frame.data() + used, text, length);
    used += length;
}

// Whether a terminfo string asks for padding ($<5>, say).
bool hasPadding(const char* text) { return std::strstr(text, "$<") != nullptr; }

// A terminfo string through tputs, so that its padding is honoured rather
// than sent as text.
// A string without padding, as nearly all are on today's terminals, is
// copied as it is: tputs hands over one byte a call.
void addString(const char* text) {
    if (!text) return;
    if (hasPadding(text)) {
        tputs(text, 1, addByte);
        return;
    }
    addBytes(text, std::strlen(text));
}

// A capability sent in every frame, measured once: its length, and whether
// it has padding, which only tputs can honour.
struct Fixed {
    const char* text = nullptr;
    std::size_t length = 0;
    bool padded = false;
};

Fixed fixed(const char* text) {
    return {text, text ? std::strlen(text) : 0, text && hasPadding(text)};
}

void addFixed(const Fixed& string) {
    if (!string.text) return;
    if (string.padded) {
        tputs(string.text, 1, addByte);
        return;
    }
    addBytes(string.text, string.length);
}

const char* capability(const char* name) {
    char* text = tigetstr(name);
    return text == nullptr || text == reinterpret_cast<char*>(-1) ? nullptr : text;
}

const char* moveTo = nullptr;
Fixed normal;
Fixed originalPair;
const char* bold = nullptr;
const char* dim = nullptr;
const char* underline = nullptr;
const char* reverse = nullptr;
const char* foreground = nullptr;  // ANSI colour numbers
const char* background = nullptr;
bool legacyColours = false;        // setf / setb: colour numbers in their own order
const char* lineDrawingOn = nullptr;
const char* lineDrawingOff = nullptr;
bool skipLastCell = false;         // writing the bottom right cell would scroll
int screenRows = 0;                // the terminal's size
int screenColumns = 0;
int noColourVideo = 0;
bool colourful = false;

// Attributes of a look, after sgr0, kept per attribute byte.
struct Look {
    std::array<char, 96> text{};
    std::uint8_t length = 0;
    bool coloured = false;
    bool padded = false;
};
std::array<Look, 256> looks{};

// The terminal as this frame has left it so far.
int atRow = -1;
int atColumn = -1;
int currentLook = -1;  // -1: normal attributes, no colour set
bool currentColoured = false;
int lineDrawing = -1;   // -1: unknown

void appendTo(Look& look, const char* text) {
    if (!text) return;
    // Padding does not matter inside attributes: the text is kept as it is
    // and sent through tputs whole.
    for (const char* c = text; *c != '\0' && look.length + 1u < look.text.size(); ++c)
        look.text[look.length++] = *c;
}

int legacyNumber(int colour) {
    static constexpr std::array<int, 8> Swapped = {0, 4, 2, 6, 1, 5, 3, 7};
    return Swapped[colour & 7] + (colour & ~7);
}

// The cursor moves made, by place: tiparm works the string out anew every
// time, and a frame that restores the cells under the help window makes
// dozens. Direct-mapped by row and column; a move too long for an entry, or
// with padding, is not kept.
struct Move {
    int row = -1, column = -1;
    std::uint8_t length = 0;
    std::array<char, 23> text{};
};
std::array<Move, 512> moves{};

void moveCursor(int row, int column);

// Nearly every cell follows the one before, where the cursor already is.
inline void place(int row, int column) {
    if (row != atRow || column != atColumn) moveCursor(row, column);
}

void moveCursor(int row, int column) {
    atRow = row;
    atColumn = column;
    Move& move = moves[static_cast<std::size_t>(row * 80 + column) % moves.size()];
    if (move.row == row && move.column == column) {
        addBytes(move.text.data(), move.length);
        return;
    }
    const char* text = tiparm(moveTo, row, column);
    if (!text) return;
    std::size_t length = std::strlen(text);
    if (length <= move.text.size() && !hasPadding(text)) {
        move.row = row;
        move.column = column;
        move.length = static_cast<std::uint8_t>(length);
        std::memcpy(move.text.data(), text, length);
    }
    addString(text);
}

void changeLook(std::uint8_t attribute);

// Nearly every cell has the look of the one before.
inline void useLook(std::uint8_t attribute) {
    if (currentLook != attribute) changeLook(attribute);
}

void changeLook(std::uint8_t attribute) {
    const Look& look = looks[attribute];
    addFixed(normal);
    if (currentColoured && !look.coloured) addFixed(originalPair);
    if (look.padded)
        tputs(look.text.data(), 1, addByte);
    else
        addBytes(look.text.data(), look.length);
    currentLook = attribute;
    currentColoured = look.coloured;
    lineDrawing = -1;  // sgr0 may well have left the line-drawing set
}

void setLineDrawing(bool on) {
    if (lineDrawing == (on ? 1 : 0)) return;
    addString(on ? lineDrawingOn : lineDrawingOff);
    lineDrawing = on ? 1 : 0;
}

// After a character: the cursor has moved on, except at the right margin,
// where terminals differ.
inline void advance() {
    if (++atColumn >= screenColumns) atRow = atColumn = -1;
}

inline bool outside(int row, int column) {
    return row < 0 || column < 0 || row >= screenRows || column >= screenColumns ||
           (skipLastCell && row == screenRows - 1 && column == screenColumns - 1);
}

}  // namespace

void setUp(bool colours) {
    moveTo = capability("cup");
    normal = fixed(capability("sgr0"));
    originalPair = fixed(capability("op"));
    moves.fill(Move{});
    bold = capability("bold");
    dim = capability("dim");
    underline = capability("smul");
    reverse = capability("rev");
    foreground = capability("setaf");
    background = capability("setab");
    legacyColours = false;
    if (!foreground || !background) {
        foreground = capability("setf");
        background = capability("setb");
        legacyColours = foreground && background;
    }
    lineDrawingOn = capability("smacs");
    lineDrawingOff = capability("rmacs");
    skipLastCell = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    noColourVideo = tigetnum("ncv");
    if (noColourVideo < 0) noColourVideo = 0;
    colourful = colours && foreground && background;
}

void setScreenSize(int rowCount, int columnCount) {
    screenRows = rowCount;
    screenColumns = columnCount;
}

void defineLook(std::uint8_t attribute, const CellLook& cellLook) {
    Look& look = looks[attribute];
    look = {};
    look.coloured = colourful && cellLook.pair != 0;
    // Attributes the terminal cannot show with colours are left out, as
    // curses leaves them.
    auto allowed = [&](int bit) { return !look.coloured || (noColourVideo & bit) == 0; };
    if (cellLook.bold && allowed(32)) appendTo(look, bold);
    if (cellLook.dim && allowed(16)) appendTo(look, dim);
    if (cellLook.underline && allowed(2)) appendTo(look, underline);
    if (cellLook.reverse && allowed(4)) appendTo(look, reverse);
    if (look.coloured) {
        int ink = legacyColours ? legacyNumber(cellLook.ink) : cellLook.ink;
        int paper = legacyColours ? legacyNumber(cellLook.paper) : cellLook.paper;
        appendTo(look, tiparm(foreground, ink));
        appendTo(look, tiparm(background, paper));
    }
    look.padded = hasPadding(look.text.data());
}

void begin(int row, int column) {
    used = 0;
    atRow = row < 0 || column < 0 ? -1 : row;
    atColumn = row < 0 || column < 0 ? -1 : column;
    currentLook = -1;
    currentColoured = false;
    lineDrawing = 0;
}

void cell(int row, int column, std::uint8_t attribute, char32_t character) {
    if (outside(row, column)) return;
    place(row, column);
    useLook(attribute);
    std::uint32_t c = character;
    if (c < 0x80) {
        addByte(static_cast<int>(c));
    } else if (c < 0x800) {
        addByte(static_cast<int>(0xC0 | c >> 6));
        addByte(static_cast<int>(0x80 | (c & 0x3F)));
    } else {
        addByte(static_cast<int>(0xE0 | c >> 12));
        addByte(static_cast<int>(0x80 | (c >> 6 & 0x3F)));
        addByte(static_cast<int>(0x80 | (c & 0x3F)));
    }
    advance();
}

void asciiCell(int row, int column, std::uint8_t attribute, char byte, bool drawn) {
    if (outside(row, column)) return;
    place(row, column);
    useLook(attribute);
    setLineDrawing(drawn);
    addByte(static_cast<unsigned char>(byte));
    advance();
}

void text(int row, int column, const char* bytes, std::size_t length) {
    if (currentLook != -1) {
        addFixed(normal);
        if (currentColoured) addFixed(originalPair);
        currentLook = -1;
        currentColoured = false;
        lineDrawing = -1;
    }
    setLineDrawing(false);
    for (std::size_t i = 0; i < length; ++i) {
        int at = column + static_cast<int>(i);
        if (outside(row, at)) continue;
        place(row, at);
        addByte(static_cast<unsigned char>(bytes[i]));
        advance();
    }
}

void end(int row, int column) {
    bool any = used > 0 || row != atRow || column != atColumn;
    if (lineDrawing == 1) setLineDrawing(false);
    if (currentLook != -1) {
        addFixed(normal);
        if (currentColoured) addFixed(originalPair);
    }
    if (any) place(row, column);
    flush();
}

}  // namespace havrel::console::frames
