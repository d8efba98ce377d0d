#include "postal/locate.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "app/form_state.h"
#include "console/screen.h"
#include "postal/code.h"
#include "postal/file_io.h"

namespace havrel {
namespace {

constexpr std::size_t FileNameLength = 8;  // "keru.dat"

// Opens a candidate; on success the handle stays in state.dataFileHandle.
bool openCandidate(const char* candidate) {
    state.dataFileHandle = openReadOnly(candidate);
    return state.dataFileHandle >= 0;
}

// Joins the pieces into state.dataFilePath and hands the result to tryOpen;
// false, without trying, when it would not fit in capacity - 1 characters.
bool tryJoined(std::initializer_list<std::string_view> pieces, std::size_t capacity,
               bool (*tryOpen)(const char* candidate)) {
    std::size_t length = 0;
    for (std::string_view piece : pieces) {
        if (piece.size() >= capacity - length) return false;
        std::memcpy(state.dataFilePath.data() + length, piece.data(), piece.size());
        length += piece.size();
    }
    state.dataFilePath[length] = 0;
    return tryOpen(state.dataFilePath.data());
}

// Only an absolute path names the same place from every directory.
bool isAbsolute(const char* path) { return path && path[0] == '/'; }

// The running program's own path, or null when the system cannot tell it
// whole; buffer holds DataFilePathSize characters.
const char* executablePath(char* buffer) {
    ssize_t n = ::readlink("/proc/self/exe", buffer, DataFilePathSize);
    if (n <= 0 || static_cast<std::size_t>(n) >= DataFilePathSize) return nullptr;  // none, or cut short
    buffer[n] = 0;
    return buffer;
}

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

bool walkDataDirectories(const DataDirectories& from, std::size_t capacity, bool (*tryOpen)(const char* candidate)) {
    if (capacity > state.dataFilePath.size()) capacity = state.dataFilePath.size();
    constexpr std::string_view Name = "/keru.dat";
    constexpr std::string_view Havrel = "/havrel";
    if (isAbsolute(from.executable)) {
        std::string_view executable = from.executable;
        std::string_view directory = executable.substr(0, executable.rfind('/'));
        if (tryJoined({directory, Name}, capacity, tryOpen)) return true;
        if (tryJoined({directory, "/../share/havrel", Name}, capacity, tryOpen)) return true;
    }
    if (isAbsolute(from.dataHome)) {
        if (tryJoined({from.dataHome, Havrel, Name}, capacity, tryOpen)) return true;
    } else if (isAbsolute(from.home)) {
        if (tryJoined({from.home, "/.local/share", Havrel, Name}, capacity, tryOpen)) return true;
    }
    std::string_view dirs = from.dataDirs && from.dataDirs[0] ? from.dataDirs : "/usr/local/share:/usr/share";
    while (true) {
        std::size_t end = dirs.find(':');
        std::string_view element = dirs.substr(0, end);
        if (!element.empty() && element[0] == '/' && tryJoined({element, Havrel, Name}, capacity, tryOpen))
            return true;
        if (end == std::string_view::npos) return false;
        dirs.remove_prefix(end + 1);
    }
}

LocateResult locateDataFile() {
    std::memcpy(state.dataFilePath.data(), DataFileName, FileNameLength + 1);
    bool found = openCandidate(state.dataFilePath.data()) ||
                 walkSearchPath(std::getenv("PATH"), HostPathSyntax, state.dataFilePath.size(), openCandidate);
    if (!found) {
        char executable[DataFilePathSize];
        DataDirectories from{executablePath(executable), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                             std::getenv("XDG_DATA_DIRS")};
        found = walkDataDirectories(from, state.dataFilePath.size(), openCandidate);
    }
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
