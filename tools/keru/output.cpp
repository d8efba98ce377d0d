#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace keru {

Output& standardOutput() {
    static Output out{STDOUT_FILENO, {}};
    return out;
}

Output& standardError() {
    static Output* err = [] {
        static Output own{STDERR_FILENO, {}};
        struct stat o {}, e {};
        if (::fstat(STDOUT_FILENO, &o) == 0 && ::fstat(STDERR_FILENO, &e) == 0 && o.st_dev == e.st_dev &&
            o.st_ino == e.st_ino)
            return &standardOutput();
        return &own;
    }();
    return *err;
}

bool flush(Output& out) {
    std::size_t done = 0;
    while (!out.failed && done < out.used) {
        ssize_t n = ::write(out.fd, out.buffer.data() + done, out.used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out.failed = true;
            out.error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    out.used = 0;
    return !out.failed;
}

void putSlowly(Output& out, std::string_view bytes) {
    while (!bytes.empty()) {
        if (out.used == out.buffer.size() && !flush(out)) return;
        std::size_t n = std::min(bytes.size(), out.buffer.size() - out.used);
        std::memcpy(out.buffer.data() + out.used, bytes.data(), n);
        out.used += n;
        bytes.remove_prefix(n);
    }
}

bool flushAll() {
    Output& out = standardOutput();
    Output& err = standardError();
    bool written = flush(out);
    if (&err != &out) {
        if (!written) {
            put(err, "keru: cannot write standard output: ");
            put(err, std::strerror(out.error));
            put(err, '\n');
        }
        written = flush(err) && written;
    }
    return written;
}

bool nextLine(LineReader& in, std::array<char, MaxInputLine>& line, std::size_t& length, bool& tooLong) {
    length = 0;
    tooLong = false;
    bool any = false;
    for (;;) {
        if (in.begin == in.end) {
            if (in.atEnd) return any;
            flushAll();
            ssize_t n = ::read(STDIN_FILENO, in.block.data(), in.block.size());
            if (n < 0 && errno == EINTR) continue;
            in.begin = 0;
            in.end = n > 0 ? static_cast<std::size_t>(n) : 0;
            if (n <= 0) {
                in.atEnd = true;
                return any;
            }
        }
        any = true;
        const char* start = in.block.data() + in.begin;
        std::size_t available = in.end - in.begin;
        const void* newline = std::memchr(start, '\n', available);
        std::size_t take = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : available;
        std::size_t room = line.size() - length;
        if (take > room) tooLong = true;
        std::memcpy(line.data() + length, start, std::min(take, room));
        length += std::min(take, room);
        in.begin += take;
        if (newline) {
            ++in.begin;
            return true;
        }
    }
}

}  // namespace keru
