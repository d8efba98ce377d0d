/*
 * Builds candidate paths for the data file in one buffer the caller owns and offers each to
 * tryOpen until one is accepted. findDataFileInto sets the order: the bare name, the elements of
 * PATH, then directories near the executable and those the XDG variables name. Each candidate
 * overwrites the one before, so the buffer holds the accepted path only after a true result.
 */
#include "postal/search_path.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace havrel {
namespace {

// Joins the pieces into buffer and hands the result to tryOpen; false,
// without trying, when it would not fit in capacity - 1 characters.
bool tryJoined(std::initializer_list<std::string_view> pieces, char* buffer, std::size_t capacity,
               bool (*tryOpen)(const char* candidate)) {
    std::size_t length = 0;
    for (std::string_view piece : pieces) {
        // length stays below capacity, so the subtraction cannot wrap and a byte is left for the
        // zero; a capacity of 0 fails at the first piece.
        if (piece.size() >= capacity - length) return false;
        std::memcpy(buffer + length, piece.data(), piece.size());
        length += piece.size();
    }
    buffer[length] = 0;
    return tryOpen(buffer);
}

// Only an absolute path names the same place from every directory.
bool isAbsolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

bool walkSearchPathInto(const char* value, PathSyntax syntax, char* buffer, std::size_t capacity,
                        bool (*tryOpen)(const char* candidate)) {
    const std::size_t nameLength = std::strlen(DataFileName);
    if (!value) value = "";
    std::size_t length = 0;  // characters of the element copied so far
    bool fits = true;
    // The position is a size_t, not a 16-bit counter: PATH can be longer than 32767.
    for (std::size_t at = 0;; ++at) {
        char ch = value[at];
        if (ch != syntax.listSeparator && ch != 0) {
            if (length + 1 < capacity) {
                buffer[length] = ch;
            } else {
                // The rest of an element that is too long is passed over up to its separator, so
                // no shortened path is tried.
                fits = false;
            }
            ++length;
            continue;
        }
        // Room for the element, a separator, the name and its zero: an element of 8 characters and
        // a name of 8 need a capacity of 18.
        if (fits && length + 1 + nameLength + 1 <= capacity) {
            buffer[length] = syntax.directorySeparator;
            std::memcpy(buffer + length + 1, DataFileName, nameLength + 1);
            if (tryOpen(buffer)) return true;
        }
        // The end is tested after the try, so the last element counts and an empty value still
        // gives one candidate.
        if (ch == 0) return false;
        length = 0;
        fits = true;
    }
}

bool walkDataDirectoriesInto(const DataDirectories& from, char* buffer, std::size_t capacity,
                             bool (*tryOpen)(const char* candidate)) {
    if (capacity == 0) return false;
    constexpr std::string_view Name = "/keru.dat";
    constexpr std::string_view Havrel = "/havrel";
    if (isAbsolute(from.executable)) {
        std::string_view executable = from.executable;
        // For /opt/bin/keru the directory is /opt/bin, and the second candidate is
        // /opt/bin/../share/havrel/keru.dat. A program directly in / gives an empty directory and
        // so /keru.dat.
        std::string_view directory = executable.substr(0, executable.rfind('/'));
        if (tryJoined({directory, Name}, buffer, capacity, tryOpen)) return true;
        if (tryJoined({directory, "/../share/havrel", Name}, buffer, capacity, tryOpen)) return true;
    }
    if (isAbsolute(from.dataHome)) {
        if (tryJoined({from.dataHome, Havrel, Name}, buffer, capacity, tryOpen)) return true;
    } else if (isAbsolute(from.home)) {
        // home stands in only when dataHome is missing or relative, not when its candidate fails
        // to open.
        if (tryJoined({from.home, "/.local/share", Havrel, Name}, buffer, capacity, tryOpen)) return true;
    }
    std::string_view dirs = from.dataDirs && from.dataDirs[0] ? from.dataDirs : "/usr/local/share:/usr/share";
    while (true) {
        std::size_t end = dirs.find(':');
        std::string_view element = dirs.substr(0, end);
        if (!element.empty() && element[0] == '/' &&
            tryJoined({element, Havrel, Name}, buffer, capacity, tryOpen))
            return true;
        if (end == std::string_view::npos) return false;
        dirs.remove_prefix(end + 1);
    }
}

const char* executablePath(char* buffer, std::size_t capacity) {
    ssize_t n = ::readlink("/proc/self/exe", buffer, capacity);
    // readlink adds no zero and does not report a cut, so n must stay below capacity.
    if (n <= 0 || static_cast<std::size_t>(n) >= capacity) return nullptr;  // none, or cut short
    buffer[n] = 0;
    return buffer;
}

bool findDataFileInto(char* buffer, std::size_t capacity, bool (*tryOpen)(const char* candidate)) {
    if (tryJoined({DataFileName}, buffer, capacity, tryOpen)) return true;
    if (walkSearchPathInto(std::getenv("PATH"), HostPathSyntax, buffer, capacity, tryOpen)) return true;
    char executable[PATH_MAX];
    DataDirectories from{executablePath(executable, sizeof executable), std::getenv("XDG_DATA_HOME"),
                         std::getenv("HOME"), std::getenv("XDG_DATA_DIRS")};
    return walkDataDirectoriesInto(from, buffer, capacity, tryOpen);
}

}  // namespace havrel
