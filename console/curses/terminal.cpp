#include "console/curses/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "console/cell_dump.h"
#include "console/colour_policy.h"
#include "console/cp437.h"
#include "console/curses/curses_wide.h"
#include "console/curses/frame_writer.h"
#include "console/curses/key_reader.h"
#include "console/curses/mouse_adapter.h"
#include "console/curses/terminal_type.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/utf8_decoder.h"

namespace havrel::console {
namespace {

SCREEN* terminal = nullptr;
bool unicode = false;  // the locale encodes UTF-8, so every glyph can be shown

// Where the 80 x 25 screen stands, and whether it fits at all.
bool layoutChanged = true;
bool fits = false;
int left = 0;
int top = 0;
int shownColumn = -1;  // the cursor as last shown
int shownRow = -1;

// The terminal's own size. Curses keeps three cell arrays of the size it
// believes the screen to be (about 80 bytes a cell in all), which in a
// terminal of 10000 x 10000 would take gigabytes, though it draws nothing but
// a cleared screen: the frame writer draws the form and the notice, at this
// size. Curses is told the screen is 80 columns wide and as tall as the
// terminal up to CursesRowLimit rows, which is all it needs: giving the
// terminal back it leaves the cursor on its last row, where a terminal
// without an alternate screen then shows the shell's prompt.
constexpr int CursesRowLimit = 500;
int terminalRows = 0;
int terminalColumns = 0;

constexpr std::uint32_t AllRows = (1u << ScreenRows) - 1;

// Each cell as last handed to curses, character and attribute, or NotShown.
// The form rewrites whole rows with what they already hold and looks for
// keys several times a key, each look presenting: converting and adding all
// 80 cells of every row it touched and asking curses to compare them again
// cost more than the frame itself. Only the cells that differ go to curses,
// and it refreshes only when one did or the cursor moved.
constexpr std::uint32_t NotShown = 0xFFFFFFFFu;
std::array<std::uint32_t, ScreenColumns * ScreenRows> shownCells{};

void forgetShownCells() { shownCells.fill(NotShown); }

// ---- Colours ------------------------------------------------------------

// Whether a cell's character is hidden, per attribute byte; the rest of
// its look is the frame writer's.
std::array<bool, 256> blankStyles{};

void setUpStyles() {
    Palette palette = Palette::Monochrome;
    if (colourWanted(std::getenv("NO_COLOR")) && has_colors() && start_color() == OK)
        palette = choosePalette(COLORS, COLOR_PAIRS);
    frames::setUp(palette != Palette::Monochrome);
    for (int attribute = 0; attribute < 256; ++attribute) {
        CellLook look = cellLook(palette, static_cast<std::uint8_t>(attribute), COLOR_PAIRS);
        blankStyles[attribute] = look.blank;
        frames::defineLook(static_cast<std::uint8_t>(attribute), look);
    }
}

// ---- Presenting the cell memory ------------------------------------------

// A run of unchanged cells this short between two changed ones on a row is
// sent again rather than jumped over: fewer bytes than a cursor move, and a
// text such as a city's name reaches the terminal whole.
constexpr int ShortGap = 8;

// The cell memory read in place: a frame looks at every cell of each row
// that changed, twice.
std::uint32_t cellNow(const ScreenImage& cells, int column, int row) {
    std::size_t at = cellOffset(column, row);
    return static_cast<std::uint32_t>(cells[at]) << 8 | cells[at + 1];
}

// Adds one cell to the frame if it differs from what was last shown, or
// always when again; true if it differed.
bool drawCell(int column, int row, bool again = false) {
    std::uint32_t now = cellNow(screenCells(), column, row);
    std::uint8_t character = static_cast<std::uint8_t>(now >> 8);
    std::uint8_t attribute = static_cast<std::uint8_t>(now);
    std::uint32_t& shown = shownCells[(row - 1) * ScreenColumns + (column - 1)];
    if (shown == now && !again) return false;
    bool differs = shown != now;
    shown = now;
    if (blankStyles[attribute]) character = ' ';
    int y = top + row - 1;
    int x = left + column - 1;
    if (unicode) {
        frames::cell(y, x, attribute, cp437ToUnicode(character));
        return differs;
    }
    AsciiGlyph glyph = cp437ToAscii(character);
    if (glyph.lineDrawing != '\0') {
        chtype line = NCURSES_ACS(glyph.lineDrawing);
        // Without line drawing curses maps the letter to its own ASCII guess;
        // ours reads better.
        if (line & A_ALTCHARSET) {
            frames::asciiCell(y, x, attribute, static_cast<char>(line & A_CHARTEXT), true);
            return differs;
        }
    }
    frames::asciiCell(y, x, attribute, glyph.ascii, false);
    return differs;
}

bool differsFromShown(const ScreenImage& cells, int column, int row) {
    return shownCells[(row - 1) * ScreenColumns + (column - 1)] != cellNow(cells, column, row);
}

// Adds the row's changed cells, and the short gaps between them.
bool drawRow(int row) {
    bool changed = false;
    int lastDrawn = -ScreenColumns;
    const ScreenImage& cells = screenCells();
    for (int column = 1; column <= ScreenColumns; ++column) {
        if (!differsFromShown(cells, column, row)) continue;
        if (column - lastDrawn - 1 <= ShortGap)
            for (int gap = lastDrawn + 1; gap < column; ++gap) drawCell(gap, row, true);
        drawCell(column, row);
        lastDrawn = column;
        changed = true;
    }
    return changed;
}

// The terminal's size as the system gives it now; where it gives none (0 x
// 0, as a serial line may), the size curses found at the start.
void readTerminalSize() {
    winsize size{};
    bool known = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
    terminalRows = known ? size.ws_row : describedRows();
    terminalColumns = known ? size.ws_col : describedColumns();
}

// Drawn by the frame writer, as curses' screen is smaller than the terminal.
void drawSizeNotice() {
    char size[64];
    std::snprintf(size, sizeof size, "This one is %d x %d.", terminalColumns, terminalRows);
    const char* lines[] = {"Havrel needs a terminal", "of at least 80 x 25.", size};
    int row = terminalRows / 2 - 1;
    frames::begin(0, 0);
    for (const char* line : lines) {
        int length = static_cast<int>(std::strlen(line));
        int column = terminalColumns > length ? (terminalColumns - length) / 2 : 0;
        frames::text(row++, column, line, static_cast<std::size_t>(length));
    }
    frames::end(0, 0);
}

int cursesRows() { return terminalRows < 1 ? 1 : terminalRows > CursesRowLimit ? CursesRowLimit : terminalRows; }

// Curses takes LINES and COLUMNS, when set, over the system's size, at the
// start and at every resize it notices; they are kept at its size here.
void setCursesSize() {
    char number[16];
    std::snprintf(number, sizeof number, "%d", cursesRows());
    ::setenv("LINES", number, 1);
    std::snprintf(number, sizeof number, "%d", int{ScreenColumns});
    ::setenv("COLUMNS", number, 1);
}

void layOut() {
    readTerminalSize();
    if (cursesRows() != LINES || COLS != ScreenColumns) {
        setCursesSize();
        resize_term(cursesRows(), ScreenColumns);
    }
    frames::setScreenSize(terminalRows, terminalColumns);
    fits = terminalColumns >= ScreenColumns && terminalRows >= ScreenRows;
    left = fits ? (terminalColumns - ScreenColumns) / 2 : 0;
    top = fits ? (terminalRows - ScreenRows) / 2 : 0;
    setMouseOrigin(left, top);
    setTerminalExtent(terminalColumns, terminalRows);
    // Curses clears the whole screen, whatever size it takes it for: its idea
    // of the screen is then blank, and the frames and the notice written
    // after it are never given to it, so it has nothing of its own to redraw
    // later.
    erase();
    forgetShownCells();
    curs_set(fits ? 1 : 0);
    move(0, 0);
    clearok(curscr, TRUE);
    refresh();
    shownColumn = shownRow = 0;
    if (!fits) drawSizeNotice();
}

// Writes the cells changed since the last call, and puts the terminal's
// cursor on the console's, as one frame in one write().
void present() {
    std::uint32_t rows = takeDirtyRows();
    bool changed = false;
    if (layoutChanged) {
        layoutChanged = false;
        layOut();
        rows = AllRows;
        changed = true;
    }
    if (fits) {
        frames::begin(shownRow, shownColumn);
        for (int row = 1; row <= ScreenRows; ++row) {
            if (!(rows & (1u << (row - 1)))) continue;
            changed |= drawRow(row);
        }
        int column = left + cursorColumn() - 1;
        int row = top + cursorRow() - 1;
        if (column != shownColumn || row != shownRow) changed = true;
        shownColumn = column;
        shownRow = row;
        frames::end(row, column);
    }
    if (changed) writeCellDump();
}

// ---- Input ----------------------------------------------------------------

// Bytes are read one by one and put together by key_codes rather than by
// get_wch, which takes a byte that starts no character for the start of one
// and then swallows every key typed after it.
Utf8Decoder utf8;

// Set from signal handlers, acted on by the next pump.
volatile std::sig_atomic_t resumed = 0;    // back from a Ctrl+Z stop
volatile std::sig_atomic_t continued = 0;  // back from any stop, Ctrl+Z's or another
bool gone = false;                       // the terminal has hung up for good

// Room for the longest key (an extended key's two codes). With less, input
// is left waiting in the terminal until the form has read its keys, so that
// a long paste loses nothing.
constexpr int RoomForAKey = 2;

// Reads everything curses has or can read without waiting, while the key
// queue has room or dropKeys says keys may be lost; true if anything came.
bool readInput(bool dropKeys) {
    bool any = false;
    while (dropKeys || keyRoom() >= RoomForAKey) {
        int c = getch();
        if (c == ERR) break;
        any = true;
        if (c == KEY_RESIZE) {
            layoutChanged = true;
        } else if (c == KEY_MOUSE) {
            takeMouseEvents(fits);
        } else if (isMouseReportStart(c)) {
            takeMouseReport(c, fits);
        } else if (c >= KEY_MIN) {
            utf8 = {};
            takeFunctionKey(c, 0);
        } else if (c == KeyEscape) {
            utf8 = {};
            takeEscape();
        } else if (!unicode && c >= 0x80) {
            // A single-byte locale (Latin-1, say) says which character each
            // byte is; the C locale names none past ASCII, and those go.
            // mbrtowc rather than btowc: glibc's inline btowc calls a
            // function that may throw from a noexcept one, which alone links
            // in the C++ runtime (over 1 MiB of memory).
            const char byte = static_cast<char>(c);
            wchar_t character = 0;
            std::mbstate_t shift{};
            if (c <= 0xFF && std::mbrtowc(&character, &byte, 1, &shift) == 1)
                pushCharacter(static_cast<std::uint32_t>(character));
        } else {
            pushTerminalByte(utf8, unicode, static_cast<std::uint8_t>(c));
        }
    }
    return any;
}

// Waits for the terminal or a signal, with no time limit; true when the
// terminal has something to read. A terminal that has hung up (the session
// ended, the window closed) answers every poll at once with nothing to read,
// whatever the disposition of SIGHUP: that is noted as gone.
bool waitForInput() {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::wakeDescriptor(), POLLIN, 0}};
    int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
    signals::drainWakes();
    if (n <= 0) return false;  // a signal: its work is done after the wait
    if (fds[0].revents & (POLLERR | POLLNVAL)) {
        gone = true;
        return false;
    }
    if (fds[0].revents & POLLHUP) {
        int waiting = 0;
        if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0) gone = true;
    }
    return (fds[0].revents & (POLLIN | POLLHUP)) != 0 && !gone;
}

// The terminal has gone: every wait of the form must end. Buttons held are
// released and ESC is given whenever no key is waiting, so that the help
// window closes and the main loop ends by its own way out.
void endInputForGood() {
    releaseHeldButtons();
    if (pendingKeys() == 0) pushKey(KeyEscape);
}

// Reads what curses has without waiting; with waitMs negative, and nothing
// read, waits for the terminal first. A blocking pump with the key queue
// full comes from a wait that needs something other than keys (a mouse
// button's release) while the form reads none: then keys are read and
// dropped, or the wait could never end.
//
// The screen is presented only before a wait: the form looks for keys
// without waiting several times between one key and the next (each loop of
// it waits after QuietChecks quiet looks), and a key's work can span those
// looks, as the fifth digit's echo and its lookup do. Presenting at every
// look sent such a key's frame in two writes, and compared the screen again
// each time; before the wait the frame is whole, and the wait comes within
// those few looks.
void pump(int waitMs) {
    if (!terminal) return;
    bool block = waitMs != 0;
    if (block) present();
    bool dropKeys = block && keyRoom() < RoomForAKey;
    if (!gone && !readInput(dropKeys) && block) {
        // Curses may hold bytes read earlier (a key left after ESC), which a
        // poll cannot see: it is asked first, above. A resize interrupts the
        // poll and comes as KEY_RESIZE.
        bool readable = waitForInput();
        if (!readInput(dropKeys) && readable && keyRoom() >= RoomForAKey) {
            // Readable but nothing came: end of file or a read error.
            int waiting = 0;
            if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0) gone = true;
        }
    }
    if (continued) {
        continued = 0;
        // Stopped from outside (kill -STOP, a debugger): curses did not give
        // the terminal back, and whoever had it meanwhile, the shell say,
        // has put back its own modes and drawn over the form. Giving it back
        // and taking it again restores the form's modes, keypad and mouse,
        // and redraws curses' screen whole. Ctrl+Z's stop went through
        // curses, which has done all that already.
        if (!resumed) {
            bool motion = stopMotionReports();
            endwin();
            refresh();
            if (motion) startMotionReports();
            resumed = 1;
        }
    }
    if (resumed) {
        // A button held when the form was stopped was let go long ago.
        resumed = 0;
        releaseHeldButtons();
        // Curses has redrawn its own idea of the screen, which holds none
        // of the frames: all of them again.
        layoutChanged = true;
    }
    if (gone) endInputForGood();
    if (layoutChanged) present();
}

// ---- Terminal life ----------------------------------------------------------

void giveBack() {
    stopMotionReports();
    discardMouseReports();
    if (terminal) endwin();
}

// Ctrl+Z: curses' own handler gives the terminal back, stops and takes it
// again on resuming, but it knows nothing of the motion reports or of the
// buttons held when it stopped.
volatile std::sig_atomic_t motionBeforeSuspend = 0;
void beforeSuspend(int) {
    motionBeforeSuspend = stopMotionReports() ? 1 : 0;
    discardMouseReports();
}
void afterResume(int) {
    if (motionBeforeSuspend) startMotionReports();
    resumed = 1;
}
void afterContinue(int) { continued = 1; }

// Every control key but Ctrl+C and Ctrl+Z reaches the form as its byte:
// no flow control (Ctrl+S would freeze the screen until Ctrl+Q), no quit
// signal from Ctrl+\\, and no carriage return made of Ctrl+J or line
// feed made of ENTER. Saved as curses' program mode, so that resuming after
// Ctrl+Z brings it back; giving the terminal back restores the user's.
void letControlKeysThrough() {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VLNEXT
    modes.c_cc[VLNEXT] = _POSIX_VDISABLE;
#endif
#ifdef VDISCARD
    modes.c_cc[VDISCARD] = _POSIX_VDISABLE;
#endif
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
}

// TERM is outside input: it goes to standard error only if it is plain
// printable ASCII of a sane length.
const char* printableTypeName(const char* name) {
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        if (length >= 64 || name[length] < 0x20 || name[length] > 0x7E) return "?";
    }
    return name;
}

bool start() {
    if (terminal) return true;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs("havrel: standard input and output must be a terminal\n", stderr);
        return false;
    }
    std::setlocale(LC_CTYPE, "");
    unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Exported sizes would decide the size the terminal is looked up with.
    ::unsetenv("COLUMNS");
    ::unsetenv("LINES");
    TerminalType type = checkTerminalType();
    if (type != TerminalType::Usable) {
        const char* name = std::getenv("TERM");
        std::fprintf(stderr,
                     type == TerminalType::Unknown ? "havrel: cannot use terminal type \"%s\"\n"
                                                   : "havrel: terminal type \"%s\" cannot place the cursor\n",
                     name ? printableTypeName(name) : "");
        return false;
    }
    openCellDump();  // test-only; see cell_dump.h
    // Before curses starts, so that it leaves these signals to us.
    signals::installEndingHandlers(giveBack);
    // Curses' size, not the terminal's: see CursesRowLimit. Whatever a shell
    // had exported is stale as soon as the window changes anyway.
    readTerminalSize();
    setCursesSize();
    terminal = newterm(nullptr, stdout, stdin);
    if (!terminal) {
        std::fputs("havrel: cannot start the terminal\n", stderr);
        return false;
    }
    set_term(terminal);
    signals::chain(SIGTSTP, beforeSuspend, afterResume);
    signals::chain(SIGWINCH, nullptr, nullptr);
    signals::watch(SIGCONT, afterContinue);
    // cbreak, not raw: Ctrl+C ends the program, as a break does on the PC.
    cbreak();
    noecho();
    nonl();
    letControlKeysThrough();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // Draw every frame whole: curses would stop a frame half way when it
    // sees input waiting, and the form may not read that input for a while
    // (a held button's wait), leaving the screen behind what it holds.
    typeahead(-1);
    set_escdelay(EscapeDelayMs);
    setUpStyles();
    defineKeySequences();
    setPlainOutput(-1);  // the screen now belongs to curses
    // Until curses has once given the terminal back and taken it again, it
    // takes itself for a low-level user and flushes after every cursor
    // movement: about 30 write() calls for one frame of the help page
    // instead of one. Nothing has been drawn yet, so the round costs nothing.
    endwin();
    refresh();
    layoutChanged = true;
    shownColumn = shownRow = -1;
    return true;
}

}  // namespace

void useTerminal() {
    setBackend({start, pump});
    installMouseDriver(terminalMouseDriver());
}

bool terminalGone() { return gone; }

void stopTerminal() {
    if (!terminal) return;
    stopMotionReports();
    mousemask(0, nullptr);
    discardMouseReports();
    // Without an alternate screen the last image stays on the user's
    // terminal: leave it blank, the cursor at the top left, as the form's
    // own end does to its screen.
    bool blank = !hasAlternateScreen();
    if (blank) {
        erase();
        move(0, 0);
        clearok(curscr, TRUE);  // curses never saw the frames it must clear
        refresh();
    }
    endwin();
    if (blank) cursorHome();
    delscreen(terminal);
    terminal = nullptr;
}

}  // namespace havrel::console
