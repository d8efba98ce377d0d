#include "console/curses/mouse_adapter.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/curses/attributes_answer.h"
#include "console/curses/curses_wide.h"
#include "console/curses/key_reader.h"
#include "console/curses/terminal_output.h"
#include "console/keyboard.h"
#include "console/mouse_events.h"
#include "console/mouse_reports.h"

namespace havrel::console {
namespace {

// Press and release for each button, never CLICKED: curses would merge a
// press and release that arrive together into one CLICKED event.
constexpr mmask_t WantedEvents = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
                                 BUTTON3_PRESSED | BUTTON3_RELEASED | REPORT_MOUSE_POSITION;

// Curses numbers buttons left, middle, right; the driver's bits are left 1,
// right 2, middle 4.
struct ButtonBits {
    mmask_t pressed;
    mmask_t released;
    int driverBit;
};
constexpr ButtonBits Buttons[] = {
    {BUTTON1_PRESSED, BUTTON1_RELEASED, ButtonLeft},
    {BUTTON2_PRESSED, BUTTON2_RELEASED, ButtonMiddle},
    {BUTTON3_PRESSED, BUTTON3_RELEASED, ButtonRight},
};

// Curses asks only for press and release reports; pointer motion needs the
// any-event mode, which curses neither sets nor clears.
constexpr char MotionOn[] = "\033[?1003h";
constexpr char MotionOff[] = "\033[?1003l";
volatile std::sig_atomic_t motionReportsOn = 0;

// The X10 form cannot say a column or row past 223 (one byte, 32 + value),
// and curses asks for it rather than SGR on many terminals (tmux, screen,
// linux): in a terminal larger than that, the SGR form is asked for too,
// which the reader takes as well and which a terminal without it ignores.
constexpr int X10Reach = 223;
constexpr char SgrOn[] = "\033[?1006h";
constexpr char SgrOff[] = "\033[?1006l";
volatile std::sig_atomic_t sgrWanted = 0;

int pointerShown = -1;  // the driver's show counter: visible at 0

// Set while reports are asked for (from the reset, and again from each
// resume), so that the way out or a suspension knows to turn them off and
// wait for the ones still on their way.
volatile std::sig_atomic_t reportingStarted = 0;

// The report openings, bound to key codes of our own in place of curses'
// KEY_MOUSE. Far above the codes curses gives to a description's extended
// keys (KEY_MAX + their index), and within the 16 bits its key table keeps.
struct ReportStart {
    const char* bytes;
    int key;
    mouse_reports::Encoding encoding;
};
constexpr ReportStart ReportStarts[] = {
    {"\033[M", KEY_MAX + 0x2000, mouse_reports::Encoding::X10},
    {"\033[<", KEY_MAX + 0x2001, mouse_reports::Encoding::Sgr},
};

// Both openings whatever the terminal's description says, so that a report
// in the other encoding is still read as one and not as ESC and letters.
// A sequence that names a key of the description is left to it.
void bindReportStarts() {
    for (const ReportStart& s : ReportStarts) {
        int bound = key_defined(s.bytes);
        if (bound == 0 || bound == KEY_MOUSE) define_key(s.bytes, s.key);
    }
}

// How long a report's own bytes may take to follow its opening; they are
// normally in the same write.
constexpr int ReportByteWaitMs = 50;

// The way out: how long the input must be quiet before the last report is
// taken to have come, and how long the whole wait may take, for a terminal
// that cannot be asked for its attributes. Silence proves nothing on a
// loaded machine, where the terminal may take longer than that to act on
// "reports off" while it still sends them.
constexpr int QuietMs = 50;
constexpr long DiscardLimitMs = 300;
constexpr char ReportsOff[] = "\033[?1003l\033[?1002l\033[?1006l\033[?1000l";

// Where the description has one: "reports off", then the request for the
// terminal's device attributes; its answer comes behind the last report.
// How long to wait for it before giving up on a terminal that does not
// answer after all.
constexpr long AnswerLimitMs = 2000;
char reportsOffAndAsk[sizeof ReportsOff + 16] = {};
std::size_t reportsOffAndAskLength = 0;

// The request (u9) is used only where the description says that the answer
// (u8) is the usual ESC [ ? ... c, which attributes_answer.h reads.
void prepareAttributesRequest() {
    std::memcpy(reportsOffAndAsk, ReportsOff, sizeof ReportsOff - 1);
    reportsOffAndAskLength = sizeof ReportsOff - 1;
    char* request = tigetstr("u9");
    char* answer = tigetstr("u8");
    if (request == nullptr || request == reinterpret_cast<char*>(-1) || answer == nullptr ||
        answer == reinterpret_cast<char*>(-1) || std::strncmp(answer, "\033[?", 3) != 0)
        return;
    std::size_t length = std::strlen(request);
    if (length == 0 || length >= sizeof reportsOffAndAsk - reportsOffAndAskLength) return;
    std::memcpy(reportsOffAndAsk + reportsOffAndAskLength, request, length);
    reportsOffAndAskLength += length;
}
bool askingForAttributes() { return reportsOffAndAskLength > sizeof ReportsOff - 1; }

std::uint16_t reset() {
    mmask_t got = mousemask(WantedEvents, nullptr);
    if (got == 0 || !has_mouse()) {
        mousemask(0, nullptr);
        return 0;
    }
    mouseinterval(0);
    bindReportStarts();
    prepareAttributesRequest();
    startMotionReports();
    // Like a reset driver: pointer hidden, at the middle of the screen.
    pointerShown = -1;
    mouse_events::clear();
    mouse_events::setPosition(320, 100);
    return MouseDriverPresent;
}

// The pointer is the terminal's own; only the pairing of show and hide is
// kept, as callers expect.
void show() {
    if (pointerShown < 0) ++pointerShown;
}
void hide() { --pointerShown; }

MouseReading lastReading{};  // what the last read gave
bool reported = false;       // a report has come, at lastColumn, lastRow
int lastColumn = 0;
int lastRow = 0;

MouseReading read() {
    // The form polls without waiting for events, so fetch them here; when
    // the form has polled long enough with nothing new, wait for the
    // terminal (keyboard.h says why that changes nothing the form does).
    if (!mouse_events::changePending()) {
        pumpInput(0);
        if (!mouse_events::changePending() && quietCheck()) pumpInput(-1);
    }
    MouseReading reading = mouse_events::read();
    if (reading.buttons != lastReading.buttons || reading.x != lastReading.x || reading.y != lastReading.y) {
        inputTaken();
        lastReading = reading;
    }
    return reading;
}

void setPosition(std::int16_t x, std::int16_t y) { mouse_events::setPosition(x, y); }

}  // namespace

MouseDriver terminalMouseDriver() { return {reset, show, hide, read, setPosition}; }

void takeMouseEvents(bool formShown) {
    // Several reports read at once come back newest first: take them all,
    // then hand them on oldest first.
    MEVENT events[64];
    int n = 0;
    while (n < 64 && getmouse(&events[n]) == OK) ++n;
    for (int i = n - 1; i >= 0; --i) {
        int pressed = 0;
        int released = 0;
        for (const ButtonBits& b : Buttons) {
            if (formShown && (events[i].bstate & b.pressed)) pressed |= b.driverBit;
            if (events[i].bstate & b.released) released |= b.driverBit;
        }
        mouse_events::report(events[i].x, events[i].y, pressed, released);
        reported = true;
        lastColumn = events[i].x;
        lastRow = events[i].y;
    }
}

bool isMouseReportStart(int key) {
    for (const ReportStart& s : ReportStarts) {
        if (s.key == key) return true;
    }
    return false;
}

// A report's byte as getch gave it. Keypad mode turns a byte that is a whole
// key of its own (DEL is Backspace on most terminals) into that key's code;
// X10 coordinates take every byte value, so turn it back. -1 for a key of
// several bytes, which no report holds.
int reportByte(int c) {
    if (c <= 0xFF) return c;
    int byte = -1;
    for (int i = 0; byte < 0; ++i) {
        char* bytes = keybound(c, i);
        if (!bytes) break;
        if (bytes[0] != '\0' && bytes[1] == '\0') byte = static_cast<unsigned char>(bytes[0]);
        std::free(bytes);
    }
    return byte;
}

void takeMouseReport(int key, bool formShown) {
    mouse_reports::ReportReader reader;
    for (const ReportStart& s : ReportStarts) {
        if (s.key == key) mouse_reports::startReport(reader, s.encoding);
    }
    int delay = wgetdelay(stdscr);
    wtimeout(stdscr, ReportByteWaitMs);
    for (;;) {
        int c = getch();
        if (c == ERR) break;  // cut short: drop it
        int byte = reportByte(c);
        mouse_reports::Progress progress =
            byte < 0 ? mouse_reports::Progress::Invalid : mouse_reports::feedReport(reader, static_cast<std::uint8_t>(byte));
        if (progress == mouse_reports::Progress::Done) {
            mouse_reports::deliverReport(reader, formShown);
            mouse_reports::MouseReport report = mouse_reports::decodeReport(reader);
            reported = true;
            lastColumn = report.column;
            lastRow = report.row;
        }
        if (progress == mouse_reports::Progress::Invalid) {
            // An SGR report is a control sequence: one gone wrong (too many
            // numbers, a letter among them) still ends at its final byte, and
            // none of it is typed. A byte that cannot be in a sequence, or
            // any in an X10 report (whose bytes are all valid), is a key.
            bool inSequence = reader.encoding == mouse_reports::Encoding::Sgr && byte >= 0x20 && byte <= 0x7E;
            if (!inSequence) {
                ungetch(c);
            } else if (byte <= 0x3F) {
                dropRestOfSequence();
            }
        }
        if (progress != mouse_reports::Progress::More) break;
    }
    wtimeout(stdscr, delay);
}

void releaseHeldButtons() {
    if (reported) mouse_events::report(lastColumn, lastRow, 0, ButtonLeft | ButtonRight | ButtonMiddle);
}

void setMouseOrigin(int column, int row) { mouse_events::setOrigin(column, row); }

void setTerminalExtent(int columns, int rows) {
    if (sgrWanted || (columns <= X10Reach && rows <= X10Reach)) return;
    sgrWanted = 1;
    if (motionReportsOn) writeToTerminal(SgrOn, sizeof SgrOn - 1);
}

bool stopMotionReports() {
    if (!motionReportsOn) return false;
    writeToTerminal(MotionOff, sizeof MotionOff - 1);
    if (sgrWanted) writeToTerminal(SgrOff, sizeof SgrOff - 1);
    motionReportsOn = 0;
    return true;
}

long elapsedMs(const timespec& since) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

void discardMouseReports() {
    if (!reportingStarted) return;
    reportingStarted = 0;
    motionReportsOn = 0;
    bool asking = askingForAttributes();
    if (asking) {
        writeToTerminal(reportsOffAndAsk, reportsOffAndAskLength);
    } else {
        writeToTerminal(ReportsOff, sizeof ReportsOff - 1);
    }
    // Whatever comes now was on its way before the terminal read the line
    // above: mouse reports, or keys typed in the same instant, which would
    // be lost on the shell's line anyway. Where the terminal was asked for
    // its attributes, everything up to its answer, read a byte at a time so
    // that the keys typed after it stay unread, for the shell.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    attributes_answer::Matcher answer;
    std::uint8_t scrap[256];
    for (;;) {
        long left = (asking ? AnswerLimitMs : DiscardLimitMs) - elapsedMs(start);
        if (left <= 0) return;
        int wait = static_cast<int>(asking || left < QuietMs ? left : QuietMs);
        // A signal (the window resized meanwhile) only interrupts the wait;
        // the time limit still holds.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&input, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        ssize_t n = ::read(STDIN_FILENO, scrap, asking ? 1 : sizeof scrap);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // hung up: nothing more will come
        for (ssize_t i = 0; asking && i < n; ++i) {
            if (attributes_answer::feed(answer, scrap[i])) return;
        }
    }
}

void startMotionReports() {
    if (motionReportsOn) return;
    if (sgrWanted) writeToTerminal(SgrOn, sizeof SgrOn - 1);
    writeToTerminal(MotionOn, sizeof MotionOn - 1);
    motionReportsOn = 1;
    reportingStarted = 1;
}

}  // namespace havrel::console
