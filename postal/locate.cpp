/*
 * Finds the data file and loads its record counts into state. The search builds each candidate
 * path in state.dataFilePath and calls openCandidate, which leaves the handle in
 * state.dataFileHandle; the path that opened thus stays in place for the damage message and for
 * readDataFileCounts. Both ways in end in readCountsAndClose, which takes the handle from state
 * and closes it.
 */
#include "postal/locate.h"

#include <cstdio>

#include "app/form_state.h"
#include "console/screen.h"
#include "postal/code.h"
#include "postal/data_file.h"
#include "postal/file_io.h"
#include "postal/printable_path.h"

namespace havrel {
namespace {

// Opens a candidate; on success the handle stays in state.dataFileHandle.
bool openCandidate(const char* candidate) {
    state.dataFileHandle = openReadOnly(candidate);
    return state.dataFileHandle >= 0;
}

// Both counts and the length, with the file open in state.dataFileHandle.
LocateResult readCountsAndClose() {
    // Before the counts, so that a file changed meanwhile is read again later.
    rememberDataFile();
    DataShape shape;
    DataFault fault;
    bool sound = readDataShape(handleReader(state.dataFileHandle), fileLength(state.dataFileHandle), shape, fault);
    closeFile(state.dataFileHandle);
    // The counts are stored before sound is tested, so a Damaged result replaces them too.
    state.zipRecordCount = shape.zipRecordCount;
    state.cityRecordCount = shape.cityRecordCount;
    if (!sound) {
        static char path[PrintablePathSize];
        printablePath(state.dataFilePath.data(), path, sizeof path);
        std::fprintf(stderr, "havrel: %s: damaged data file: %s\n", path, fault.text.data());
        return LocateResult::Damaged;
    }
    return LocateResult::Found;
}

}  // namespace

bool walkSearchPath(const char* value, PathSyntax syntax, std::size_t capacity, bool (*tryOpen)(const char* candidate)) {
    // A larger capacity is cut to the array's size, since the walk writes up to the capacity it is
    // given.
    if (capacity > state.dataFilePath.size()) capacity = state.dataFilePath.size();
    return walkSearchPathInto(value, syntax, state.dataFilePath.data(), capacity, tryOpen);
}

bool walkDataDirectories(const DataDirectories& from, std::size_t capacity, bool (*tryOpen)(const char* candidate)) {
    if (capacity > state.dataFilePath.size()) capacity = state.dataFilePath.size();
    return walkDataDirectoriesInto(from, state.dataFilePath.data(), capacity, tryOpen);
}

LocateResult locateDataFile() {
    bool found = findDataFileInto(state.dataFilePath.data(), state.dataFilePath.size(), openCandidate);
    if (!found) {
        console::printPlain("\nKERU.DAT file not found --> Be sure to place this file ");
        console::printPlain("in your path.\n");
        return LocateResult::NotFound;
    }
    return readCountsAndClose();
}

LocateResult readDataFileCounts() {
    // A failed open leaves -1 here; fileLength then gives -1 and closeFile does nothing.
    state.dataFileHandle = openReadOnly(state.dataFilePath.data());
    return readCountsAndClose();
}

}  // namespace havrel
