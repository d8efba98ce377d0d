/*
 * Loops over write until the whole buffer is out, moving past what each call accepted and sleeping
 * in poll, without a time limit, while the terminal takes nothing.
 */
#include "console/curses/terminal_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace havrel::console {

bool writeToTerminal(const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(STDOUT_FILENO, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd output{STDOUT_FILENO, POLLOUT, 0};
            // An interrupted poll leaves revents at 0, so the loop simply tries write again.
            if (::poll(&output, 1, -1) < 0 && errno != EINTR) return false;
            if (output.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace havrel::console
