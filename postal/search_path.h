// Walking a search path for keru.dat, without opening anything itself.
#pragma once

#include <cstddef>

namespace havrel {

inline constexpr const char* DataFileName = "keru.dat";

// How a search path is written: the separator between elements and the one
// between a directory and a file name.
struct PathSyntax {
    char listSeparator;
    char directorySeparator;
};
inline constexpr PathSyntax HostPathSyntax{':', '/'};
inline constexpr PathSyntax DosPathSyntax{';', '\\'};

// Walks a search path value (null for none) element by element, in order.
// Each candidate, the element, a directory separator and keru.dat, is built
// in buffer and handed to tryOpen; the walk stops at the first that tryOpen
// accepts and then gives true, the candidate left in buffer. An empty element
// gives the separator and keru.dat alone. A candidate longer than
// capacity - 1 is skipped.
bool walkSearchPathInto(const char* value, PathSyntax syntax, char* buffer, std::size_t capacity,
                        bool (*tryOpen)(const char* candidate));

}  // namespace havrel
