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

int openDataFile(const std::string& path, std::int64_t& length, std::string& problem) {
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
    if (info.st_size > MaxDataFileBytes) {
        problem = tooLong(path, "any data file", MaxDataFileBytes);
        ::close(fd);
        return -1;
    }
    length = info.st_size;
    return fd;
}

bool readDataFile(const std::string& path, std::string& bytes, std::string& problem) {
    std::int64_t length = 0;
    int fd = openDataFile(path, length, problem);
    if (fd < 0) return false;
    bytes.reserve(static_cast<std::size_t>(length));
    bool tooBig = false;
    // The bound holds even for a file that grows while it is read.
    bool read = readAll(fd, MaxDataFileBytes, bytes, tooBig);
    int error = errno;
    ::close(fd);
    if (tooBig) problem = tooLong(path, "any data file", MaxDataFileBytes);
    else if (!read) problem = "cannot read " + echoed(path) + ": " + std::strerror(error);
    return read;
}

bool readDataOrGeoFile(const std::string& path, std::string& bytes, std::string& problem) {
    bool notRegular = false;
    int fd = havrel::openRegularFile(path.c_str(), notRegular);
    if (fd < 0) {
        problem = echoed(path) + ": " + (notRegular && errno != EISDIR ? "not a regular file" : std::strerror(errno));
        return false;
    }
    struct stat info {};
    char head[sizeof geo::Magic];
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0) {
        do {
            got = ::pread(fd, head, sizeof head, 0);
        } while (got < 0 && errno == EINTR);
    }
    if (got < 0) {
        problem = "cannot read " + echoed(path) + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    bool geoFile = geo::looksLikeGeoFile({head, static_cast<std::size_t>(got)});
    auto limitFor = [](bool geo) { return geo ? static_cast<std::int64_t>(geo::MaxGeoFileBytes) : MaxDataFileBytes; };
    auto tooLongFor = [&](bool geo) { return tooLong(path, geo ? "any keru.geo file" : "any data file", limitFor(geo)); };
    if (info.st_size > limitFor(geoFile)) {
        problem = tooLongFor(geoFile);
        ::close(fd);
        return false;
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    bool tooBig = false;
    // The bound holds even for a file that grows, or changes kind, while it
    // is read.
    bool read = readAll(fd, limitFor(geoFile), bytes, tooBig);
    int error = errno;
    ::close(fd);
    if (read && !geo::looksLikeGeoFile(bytes) && static_cast<std::int64_t>(bytes.size()) > MaxDataFileBytes) {
        read = false;
        tooBig = true;
        geoFile = false;
    }
    if (tooBig) problem = tooLongFor(geoFile);
    else if (!read) problem = "cannot read " + echoed(path) + ": " + std::strerror(error);
    return read;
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
    return read;
}

}  // namespace keru
