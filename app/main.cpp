// havrel: the ZIP code form on the user's terminal. Messages before the form
// (the data file not found) go to standard output as plain text; the terminal
// is taken only once the form starts, and given back on the one way out here
// or, for signals, by the terminal layer's handlers.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/main_loop.h"
#include "console/screen.h"
#include "console/curses/terminal.h"

namespace {

// The build's version, the one the package and the manual pages carry; a
// build outside CMake says it does not know it.
#ifndef HAVREL_VERSION
#define HAVREL_VERSION "unknown"
#endif
constexpr char Version[] = "havrel " HAVREL_VERSION "\n";

constexpr char Usage[] =
    "Usage: havrel [--help | --version]\n"
    "\n"
    "A US ZIP code lookup, offline, in an 80 x 25 form on the terminal.\n"
    "Type five digits: the city and state of that ZIP code appear. Tab to the\n"
    "State field, type a state and the first letters of a city, then ENTER.\n"
    "PgUp and PgDn step through the cities, F1 shows help, F10 clears the form,\n"
    "ESC ends. The mouse works where the terminal reports it.\n"
    "\n"
    "The data file keru.dat is looked for in the current directory, in every\n"
    "directory on PATH, beside the havrel program, in ../share/havrel from\n"
    "there, in $XDG_DATA_HOME/havrel (~/.local/share/havrel), then in each\n"
    "directory of $XDG_DATA_DIRS (/usr/local/share:/usr/share) + /havrel.\n"
    "\n"
    "Exit status: 0 after a normal end; 1 when keru.dat is missing or damaged\n"
    "or there is no terminal to run on; 128 + N when ended by signal N.\n"
    "Other arguments are ignored.\n";

// The text on standard output, and the status: 1, said on standard error,
// when it could not all be written (a full disk, a closed output).
int printOnly(const char* text) {
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "havrel: write error: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return printOnly(Usage);
        if (std::strcmp(argv[i], "--version") == 0) return printOnly(Version);
    }
    havrel::console::setPlainOutput(1);
    havrel::console::useTerminal();
    int status = havrel::runMainLoop();
    // A terminal that hung up ended the form: not a normal end.
    if (havrel::console::terminalGone()) status = 1;
    havrel::console::stopTerminal();
    return status;
}
