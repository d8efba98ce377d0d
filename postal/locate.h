// Finding keru.dat at start-up and reading its two record counts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace havrel {

inline constexpr const char* DataFileName = "keru.dat";

enum class LocateResult {
    Found,     // state.dataFilePath, zipRecordCount and cityRecordCount are set
    NotFound,  // the not-found message has been printed
    Damaged,   // a line saying what is wrong has gone to standard error
};

// Tries keru.dat in the current directory, then in every PATH element, then
// in the places walkDataDirectories names for the running program (its own
// location from /proc/self/exe, XDG_DATA_HOME, HOME, XDG_DATA_DIRS).
LocateResult locateDataFile();

// Reads both record counts of the file at state.dataFilePath and checks them
// and the file's length against the format's limits: Found, or Damaged with
// a line on standard error. Part of locateDataFile, for callers that already
// know the path.
LocateResult readDataFileCounts();

// How a search path is written: the separator between elements and the one
// between a directory and a file name.
struct PathSyntax {
    char listSeparator;
    char directorySeparator;
};
inline constexpr PathSyntax HostPathSyntax{':', '/'};
inline constexpr PathSyntax DosPathSyntax{';', '\\'};

// Walks a search path value (null for none) element by element, in order.
// Each candidate, the element, a directory separator and keru.dat, is built in
// state.dataFilePath and handed to tryOpen; the walk stops at the first that
// tryOpen accepts and then gives true. An empty element gives the separator
// and keru.dat alone. A candidate longer than capacity - 1 is skipped.
bool walkSearchPath(const char* value, PathSyntax syntax, std::size_t capacity, bool (*tryOpen)(const char* candidate));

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
// built in state.dataFilePath and handed to tryOpen, as for walkSearchPath.
bool walkDataDirectories(const DataDirectories& from, std::size_t capacity, bool (*tryOpen)(const char* candidate));

// Checks the counts and length read from a data file against the format's
// limits; on a fault writes what is wrong into message and gives false.
bool checkDataFileShape(std::int32_t zipCount, std::int32_t cityCount, std::int64_t length, char* message,
                        std::size_t messageSize);

}  // namespace havrel
