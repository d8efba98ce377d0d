// Files keru reads through a mapping. One cut short in place while it is
// mapped (truncated rather than replaced) makes the next read of a page past
// its new end raise SIGBUS; keru then ends with the file's own line on
// standard error and status 1, like any other unreadable file, rather than
// with a crash. Rows still buffered are dropped with the rest.
#pragma once

#include <cstddef>
#include <string>

namespace keru {

// Watches bytes [base, base + length) of a mapping; line (cut to fit) is
// written when a read there raises SIGBUS. At most a few at once (keru maps
// keru.dat and keru.geo); past that a mapping is not watched.
void watchMapping(const void* base, std::size_t length, const std::string& line);
// Before the mapping is released.
void unwatchMapping(const void* base);

}  // namespace keru
