#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "echo.h"
#include "geo_file.h"
#include "postal/file_io.h"

namespace keru {
namespace {

std::string tooLong(const std::string& path, const char* what, std::int64_t limit) {
    return echoed(path) + ": longer than " + what + " (" + std::to_string(limit) + " bytes); not read";
}

// Reads fd to its end into bytes, at most limit bytes; a file that holds more
// gives false with tooBig set.
bool readAll(int fd, std::int64_t limit, std::string& bytes, bool& tooBig) {
    tooBig = false;
    bytes.clear();
    char block[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (static_cast<std::int64_t>(bytes.size()) + n > limit) {
            tooBig = true;
            return false;
        }
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

}  // namespace

namespace {

// Opens path as the data file is opened (a FIFO, device or directory refused
// at once) and gives the descriptor and its length, or -1 with the reason.
int openRegular(const std::string& path, std::int64_t& length, std::string& problem) {
    bool notRegular = false;
    int fd = havrel::openRegularFile(path.c_str(), notRegular);
    if (fd < 0) {
        problem = echoed(path) + ": " + (notRegular && errno != EISDIR ? "not a regular file" : std::strerror(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        problem = echoed(path) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    length = info.st_size;
    return fd;
}

// Reads fd (of length bytes, then closed) whole into bytes, refusing more
// than limit bytes as longer than what; the bound holds even for a file that
// grows while it is read.
bool readBounded(int fd, const std::string& path, std::int64_t length, std::int64_t limit, const char* what,
                 std::string& bytes, std::string& problem) {
    bool tooBig = length > limit, read = false;
    int error = 0;
    if (!tooBig) {
        bytes.reserve(static_cast<std::size_t>(length));
        read = readAll(fd, limit, bytes, tooBig);
        error = errno;
    }
    ::close(fd);
    if (tooBig) problem = tooLong(path, what, limit);
    else if (!read) problem = "cannot read " + echoed(path) + ": " + std::strerror(error);
    return read;
}

}  // namespace

int openDataFile(const std::string& path, std::int64_t& length, std::string& problem) {
    int fd = openRegular(path, length, problem);
    if (fd >= 0 && length > MaxDataFileBytes) {
        problem = tooLong(path, "any data file", MaxDataFileBytes);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readDataFile(const std::string& path, std::string& bytes, std::string& problem) {
    std::int64_t length = 0;
    int fd = openRegular(path, length, problem);
    return fd >= 0 && readBounded(fd, path, length, MaxDataFileBytes, "any data file", bytes, problem);
}

bool readDataOrGeoFile(const std::string& path, std::string& bytes, std::string& problem) {
    std::int64_t length = 0;
    int fd = openRegular(path, length, problem);
    if (fd < 0) return false;
    // Its first bytes say which bound is its own.
    char head[sizeof geo::Magic];
    ssize_t got;
    do {
        got = ::pread(fd, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        problem = "cannot read " + echoed(path) + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!geo::looksLikeGeoFile({head, static_cast<std::size_t>(got)}))
        return readBounded(fd, path, length, MaxDataFileBytes, "any data file", bytes, problem);
    if (!readBounded(fd, path, length, static_cast<std::int64_t>(geo::MaxGeoFileBytes), "any keru.geo file", bytes,
                     problem))
        return false;
    // One that changed while it was read keeps the bound of what it now is.
    if (!geo::looksLikeGeoFile(bytes) && static_cast<std::int64_t>(bytes.size()) > MaxDataFileBytes) {
        problem = tooLong(path, "any data file", MaxDataFileBytes);
        return false;
    }
    return true;
}

bool readZipListFile(const std::string& path, std::string& bytes, std::string& problem) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        problem = "cannot read " + echoed(path) + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MaxZipListBytes)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    bool tooBig = false;
    bool read = readAll(fd, MaxZipListBytes, bytes, tooBig);
    int error = errno;
    ::close(fd);
    if (tooBig) problem = tooLong(path, "any ZIP list keru reads", MaxZipListBytes);
    else if (!read) problem = "cannot read " + echoed(path) + ": " + std::strerror(error);
    // Read as CSV, its binary records would each be a fault of their own.
    if (read && geo::looksLikeGeoFile(bytes)) {
        problem = echoed(path) + " is a keru.geo file, not a CSV list";
        return false;
    }
    return read;
}

}  // namespace keru
