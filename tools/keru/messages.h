// Text keru prints outside the rows of a query: help, summaries, dumps and
// messages. It goes through the same buffered standard output and error as
// the rows, so that a write that fails (a full disk, a closed standard
// output) is noticed once, at the end, and turns the exit status into 1.
#pragma once

#include <string_view>

#include "output.h"

namespace keru {

inline void print(std::string_view text) { put(standardOutput(), text); }
inline void say(std::string_view text) { put(standardError(), text); }
inline void sayLine(std::string_view text) {
    put(standardError(), text);
    put(standardError(), '\n');
}

}  // namespace keru
