#include "postal/locate.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/form_state.h"
#include "console/screen.h"
#include "postal/code.h"
#include "postal/file_io.h"

#ifndef HAVREL_DATA_DIR
#define HAVREL_DATA_DIR "/usr/local/share/havrel"
#endif

namespace havrel {
namespace {

constexpr std::size_t FileNameLength = 8;  // "keru.dat"

// Opens a candidate; on success the handle stays in state.dataFileHandle.
bool openCandidate(const char* candidate) {
    state.dataFileHandle = openReadOnly(candidate);
    return state.dataFileHandle >= 0;
}

// Puts directory, separator and keru.dat into state.dataFilePath and opens it.
bool tryInDirectory(const char* directory, std::size_t length) {
    if (length + 1 + FileNameLength + 1 > state.dataFilePath.size()) return false;
    std::memcpy(state.dataFilePath.data(), directory, length);
    state.dataFilePath[length] = '/';
    std::memcpy(state.dataFilePath.data() + length + 1, DataFileName, FileNameLength + 1);
    return openCandidate(state.dataFilePath.data());
}

bool tryBesideExecutable() {
    char exe[DataFilePathSize];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    if (!slash) return false;
    return tryInDirectory(exe, static_cast<std::size_t>(slash - exe));
}

bool tryInstalledDirectory() { return tryInDirectory(HAVREL_DATA_DIR, std::strlen(HAVREL_DATA_DIR)); }

// Both counts and the length, with the file open in state.dataFileHandle.
LocateResult readCountsAndClose() {
    DataShape shape;
    DataFault fault;
    bool sound = readDataShape(handleReader(state.dataFileHandle), fileLength(state.dataFileHandle), shape, fault);
    closeFile(state.dataFileHandle);
    state.zipRecordCount = shape.zipRecordCount;
    state.cityRecordCount = shape.cityRecordCount;
    if (!sound) {
        std::fprintf(stderr, "havrel: %s: damaged data file: %s\n", state.dataFilePath.data(), fault.text.data());
        return LocateResult::Damaged;
    }
    return LocateResult::Found;
}

}  // namespace

bool walkSearchPath(const char* value, PathSyntax syntax, std::size_t capacity, bool (*tryOpen)(const char* candidate)) {
    if (capacity > state.dataFilePath.size()) capacity = state.dataFilePath.size();
    return walkSearchPathInto(value, syntax, state.dataFilePath.data(), capacity, tryOpen);
}

LocateResult locateDataFile() {
    std::memcpy(state.dataFilePath.data(), DataFileName, FileNameLength + 1);
    bool found = openCandidate(state.dataFilePath.data()) ||
                 walkSearchPath(std::getenv("PATH"), HostPathSyntax, state.dataFilePath.size(), openCandidate) ||
                 tryBesideExecutable() || tryInstalledDirectory();
    if (!found) {
        console::printPlain("\nKERU.DAT file not found --> Be sure to place this file ");
        console::printPlain("in your path.\n");
        return LocateResult::NotFound;
    }
    return readCountsAndClose();
}

LocateResult readDataFileCounts() {
    state.dataFileHandle = openReadOnly(state.dataFilePath.data());
    return readCountsAndClose();
}

}  // namespace havrel
