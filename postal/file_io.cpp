#include "postal/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace havrel {

std::int16_t openReadOnly(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // A directory opens on Linux but is no data file.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || fd > std::numeric_limits<std::int16_t>::max()) {
        ::close(fd);
        return -1;
    }
    return static_cast<std::int16_t>(fd);
}

std::int32_t readBytesAt(std::int16_t handle, std::int64_t offset, void* buffer, std::int32_t count) {
    if (handle < 0 || count <= 0 || offset < 0) return 0;
    auto* out = static_cast<char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(handle, out + done, static_cast<std::size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

void closeFile(std::int16_t handle) {
    if (handle >= 0) ::close(handle);
}

std::int64_t fileLength(std::int16_t handle) {
    struct stat info {};
    if (handle < 0 || ::fstat(handle, &info) != 0) return -1;
    return info.st_size;
}

}  // namespace havrel
