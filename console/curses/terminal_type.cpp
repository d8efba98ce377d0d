/*
 * Asks terminfo about the terminal. checkTerminalType loads a description, keeps the size in two
 * statics for the getters and frees it again; hasAlternateScreen and cursorHome read the
 * description current at that time, so one must be loaded.
 */
#include "console/curses/terminal_type.h"

#include <unistd.h>

#include <cstdio>

#include "console/curses/curses_wide.h"
// After curses.h; term.h's capability names are macros, kept to this file.
#include <term.h>

namespace havrel::console {
namespace {

bool present(const char* capability) {
    // tigetstr answers -1 as a pointer for a name that is no string capability; reading its first
    // byte would crash.
    return capability != nullptr && capability != reinterpret_cast<const char*>(-1) && capability[0] != '\0';
}

int rowsFound = 0;
int columnsFound = 0;

}  // namespace

TerminalType checkTerminalType() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return TerminalType::Unknown;
    bool addressable = present(tigetstr("cup"));
    rowsFound = tigetnum("lines") > 0 ? tigetnum("lines") : 0;
    columnsFound = tigetnum("cols") > 0 ? tigetnum("cols") : 0;
    del_curterm(cur_term);
    return addressable ? TerminalType::Usable : TerminalType::NoCursorAddressing;
}

int describedRows() { return rowsFound; }
int describedColumns() { return columnsFound; }

bool hasAlternateScreen() { return present(tigetstr("smcup")); }

void cursorHome() {
    const char* cup = tigetstr("cup");
    if (!present(cup)) return;
    putp(tiparm(cup, 0, 0));
    std::fflush(stdout);
}

}  // namespace havrel::console
