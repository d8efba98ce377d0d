/*
 * Wraps the system's open, positioned read, fstat and close. openReadOnly narrows
 * openRegularFile's descriptor to the 16-bit handle the other functions take. Those test for a
 * negative handle first, so the -1 of a failed open reaches no system call.
 */
#include "postal/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace havrel {

int openRegularFile(const char* path, bool& notRegular, FileIdentity* identity) {
    notRegular = false;
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close may change errno, so the fstat error is kept across it.
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        notRegular = true;
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    if (identity) *identity = identityOf(info);
    return fd;
}

std::int16_t openReadOnly(const char* path, FileIdentity* identity) {
    bool notRegular = false;
    int fd = openRegularFile(path, notRegular, identity);
    if (fd < 0) return -1;
    // Descriptor 40000 cast to 16 bits would turn into -25536, so one above 32767 is closed and
    // refused; identity has been filled by then.
    if (fd > std::numeric_limits<std::int16_t>::max()) {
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
        // Zero is the end of the file, a negative count an error; both end the loop with the bytes
        // so far.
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
