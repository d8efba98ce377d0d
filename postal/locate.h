// Finding keru.dat at start-up and reading its two record counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "postal/data_shape.h"
#include "postal/search_path.h"

namespace havrel {

enum class LocateResult {
    Found,     // state.dataFilePath, zipRecordCount and cityRecordCount are set
    NotFound,  // the not-found message has been printed
    Damaged,   // a line saying what is wrong has gone to standard error
};

// Tries keru.dat in the current directory, then in every PATH element, then
// in the data directories (walkDataDirectoriesInto), the order keru shares.
LocateResult locateDataFile();

// Reads both record counts of the file at state.dataFilePath and checks them
// and the file's length against the format's limits: Found, or Damaged with
// a line on standard error. Part of locateDataFile, for callers that already
// know the path.
LocateResult readDataFileCounts();

// Walks a search path value (null for none) element by element, in order.
// Each candidate, the element, a directory separator and keru.dat, is built in
// state.dataFilePath (walkSearchPathInto) and handed to tryOpen; the walk stops at the first that
// tryOpen accepts and then gives true. An empty element gives the separator
// and keru.dat alone. A candidate longer than capacity - 1 is skipped.
bool walkSearchPath(const char* value, PathSyntax syntax, std::size_t capacity, bool (*tryOpen)(const char* candidate));

// The data directories after PATH (walkDataDirectoriesInto), each candidate
// built in state.dataFilePath.
bool walkDataDirectories(const DataDirectories& from, std::size_t capacity, bool (*tryOpen)(const char* candidate));

}  // namespace havrel
