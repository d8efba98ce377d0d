// keru --list-states [-f FILE]: the states of the data file, one a line, for
// the bash completion of keru city. Not in keru's help: it is for scripts
// of our own.
#pragma once

#include <string>
#include <vector>

namespace keru {

// Prints each state of the file once, in file order (alphabetical in a valid
// file); only two-letter states, so that nothing else reaches the shell.
// The exit status: 0, 1 without a usable data file, 2 on a bad command line.
int listStates(const std::vector<std::string>& args);

}  // namespace keru
