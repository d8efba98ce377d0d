#include "postal/locate.h"

#include <unistd.h>

#include <cinttypes>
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

std::int32_t readCountAt(std::int32_t offset) {
    seekTo(state.dataFileHandle, offset);
    // A short read leaves codeScratch as it was; the shape check catches it.
    readBytes(state.dataFileHandle, state.codeScratch.data(), CodeBytes);
    decodeCode();
    return state.decodedValue;
}

// Both counts and the length, with the file open in state.dataFileHandle.
LocateResult readCountsAndClose() {
    state.zipRecordCount = readCountAt(0);
    state.cityRecordCount = readCountAt(cityTableOffset(state.zipRecordCount));
    std::int64_t length = fileLength(state.dataFileHandle);
    closeFile(state.dataFileHandle);

    char problem[160];
    if (!checkDataFileShape(state.zipRecordCount, state.cityRecordCount, length, problem, sizeof problem)) {
        std::fprintf(stderr, "havrel: %s: damaged data file: %s\n", state.dataFilePath.data(), problem);
        return LocateResult::Damaged;
    }
    return LocateResult::Found;
}

}  // namespace

bool walkSearchPath(const char* value, PathSyntax syntax, std::size_t capacity, bool (*tryOpen)(const char* candidate)) {
    if (!value) value = "";
    if (capacity > state.dataFilePath.size()) capacity = state.dataFilePath.size();
    std::size_t length = 0;  // characters of the element copied so far
    bool fits = true;
    // The position is a size_t, not a 16-bit counter: PATH can be longer than 32767.
    for (std::size_t at = 0;; ++at) {
        char ch = value[at];
        if (ch != syntax.listSeparator && ch != 0) {
            if (length + 1 < capacity) {
                state.dataFilePath[length] = ch;
            } else {
                fits = false;
            }
            ++length;
            continue;
        }
        if (fits && length + 1 + FileNameLength + 1 <= capacity) {
            state.dataFilePath[length] = syntax.directorySeparator;
            std::memcpy(state.dataFilePath.data() + length + 1, DataFileName, FileNameLength + 1);
            if (tryOpen(state.dataFilePath.data())) return true;
        }
        if (ch == 0) return false;
        length = 0;
        fits = true;
    }
}

bool checkDataFileShape(std::int32_t zipCount, std::int32_t cityCount, std::int64_t length, char* message,
                        std::size_t messageSize) {
    if (zipCount < 1 || zipCount > CodeMaxValue) {
        std::snprintf(message, messageSize, "zip range count %" PRId32 " is outside 1 to %" PRId32, zipCount,
                      CodeMaxValue);
        return false;
    }
    if (cityCount < 1 || cityCount > CodeMaxValue) {
        std::snprintf(message, messageSize, "city count %" PRId32 " is outside 1 to %" PRId32, cityCount,
                      CodeMaxValue);
        return false;
    }
    std::int64_t needed = dataFileLength(zipCount, cityCount);
    if (length >= 0 && length < needed) {
        std::snprintf(message, messageSize,
                      "file is %" PRId64 " bytes but its counts (%" PRId32 " zip ranges, %" PRId32
                      " cities) need %" PRId64,
                      length, zipCount, cityCount, needed);
        return false;
    }
    return true;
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
