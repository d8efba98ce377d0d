// havrel: the ZIP code form on the user's terminal. Messages before the form
// (the data file not found) go to standard output as plain text; the terminal
// is taken only once the form starts, and given back on the one way out here
// or, for signals, by the terminal's own handlers.
#include "app/main_loop.h"
#include "console/screen.h"
#include "console/terminal.h"

int main() {
    havrel::console::setPlainOutput(1);
    havrel::console::useTerminal();
    int status = havrel::runMainLoop();
    havrel::console::stopTerminal();
    return status;
}
