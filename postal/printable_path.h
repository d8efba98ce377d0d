// A path found through the environment (PATH, HOME, the XDG variables) or
// where the program lies, made safe to repeat in a message on a terminal:
// any byte of a directory's name could otherwise reach the terminal as a
// control sequence.
#pragma once

#include <climits>
#include <cstddef>

namespace havrel {

// Room for the text of any path the platform can open: at most four
// characters a byte, and the terminating zero.
inline constexpr std::size_t PrintablePathSize = 4 * PATH_MAX + 1;

// Writes path into out (capacity bytes, zero-terminated): printable ASCII
// and printable UTF-8 characters as they are, a backslash as \\, every
// other byte (control codes, DEL, the C1 controls U+0080 to U+009F, which
// terminals also obey, and bytes that are no valid UTF-8) as \xHH. Text that
// would not fit is cut at a whole character.
void printablePath(const char* path, char* out, std::size_t capacity);

}  // namespace havrel
