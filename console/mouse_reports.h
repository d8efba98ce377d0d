// The terminal's mouse reports, read byte by byte. Free of curses, so tests
// can feed it bytes.
//
// Two encodings, both opened by ESC [ and a letter that names the encoding:
//   X10  ESC [ M b x y      three bytes, each 32 + value; x and y 1-based
//   SGR  ESC [ < b ; x ; y M (press or motion) or m (release), in decimal
// The button code b: bits 0-1 the button (0 left, 1 middle, 2 right; 3 in
// X10 "released", which does not say which), 4/8/16 Shift/Alt/Ctrl, 32 the
// pointer moved, 64 and 128 the wheel and the extra buttons.
//
// A report with bit 32 set only moves the pointer, whatever button bits it
// carries: xterm sends motion with no button down as 3 + 32, but rxvt-unicode
// sends the last button pressed with it, so after a left click every hover
// reads "left, moving". Only press and release reports change the buttons.
#pragma once

#include <cstdint>

namespace havrel::console::mouse_reports {

enum class Encoding : std::uint8_t { X10, Sgr };

// One report: a 0-based terminal cell and the buttons it pressed and
// released, as driver bits (1 left, 2 right, 4 middle).
struct MouseReport {
    int column = 0;
    int row = 0;
    int pressed = 0;
    int released = 0;
};

// A report being read: what has come after its opening ESC [ M or ESC [ <.
struct ReportReader {
    Encoding encoding = Encoding::X10;
    int count = 0;           // bytes taken
    int values[3] = {0, 0, 0};
    int field = 0;           // SGR: which number the digits go to
    bool digits = false;     // SGR: the current number has a digit
    bool release = false;    // SGR: it ended in 'm'
};

enum class Progress : std::uint8_t { More, Done, Invalid };

void startReport(ReportReader& reader, Encoding encoding);

// Takes the next byte. Invalid: the byte cannot belong to this report (the
// caller may hand it on as input of its own); the report is dropped.
Progress feedReport(ReportReader& reader, std::uint8_t byte);

// What a finished report says.
MouseReport decodeReport(const ReportReader& reader);

// Hands a finished report to the adapter's button state. While the form is
// not shown its presses are dropped (see takeMouseEvents).
void deliverReport(const ReportReader& reader, bool formShown);

}  // namespace havrel::console::mouse_reports
