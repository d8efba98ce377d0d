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

// Where the data file is looked for after PATH. Every field may be null.
struct DataDirectories {
    const char* executable;  // the running program's own path
    const char* dataHome;    // XDG_DATA_HOME
    const char* home;        // HOME
    const char* dataDirs;    // XDG_DATA_DIRS
};

// Tries, in this order: keru.dat beside the executable; ../share/havrel from
// the executable's directory (an installed tree, wherever it was moved);
// dataHome/havrel, or HOME/.local/share/havrel when dataHome is unset, empty
// or relative; then each element of dataDirs followed by /havrel, or
// /usr/local/share/havrel and /usr/share/havrel when dataDirs is unset or
// empty. Relative and empty elements, and relative executable or home paths,
// are ignored: they would name a place that moves with the current
// directory. A candidate longer than capacity - 1 is skipped. Candidates are
// built in buffer and handed to tryOpen, as for walkSearchPathInto.
bool walkDataDirectoriesInto(const DataDirectories& from, char* buffer, std::size_t capacity,
                             bool (*tryOpen)(const char* candidate));

// The running program's own path in buffer (capacity bytes), or null when the
// system cannot tell it whole.
const char* executablePath(char* buffer, std::size_t capacity);

// The whole search, as both programs make it: keru.dat in the current
// directory, then every PATH element, then the data directories above, read
// from this process's environment. Stops at the first candidate tryOpen
// accepts, which is left in buffer.
bool findDataFileInto(char* buffer, std::size_t capacity, bool (*tryOpen)(const char* candidate));

}  // namespace havrel
