// Bytes for the terminal, written whole.
#pragma once

#include <cstddef>

namespace havrel::console {

// Writes all of bytes to standard output; false once the terminal has gone
// (the rest is dropped then, as nothing more can show). A terminal left in
// non-blocking mode by a program that ran on it before refuses a write while
// its output queue is full: that is waited out, as a blocking write waits,
// rather than losing the rest of a frame or cutting a control sequence in
// two. Safe in a signal handler.
bool writeToTerminal(const char* bytes, std::size_t length);

}  // namespace havrel::console
