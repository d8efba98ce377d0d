#include "console/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace havrel::console::signals {
namespace {

int pipeEnds[2] = {-1, -1};

// One slot per signal number that may be chained.
constexpr int MaxSignal = 65;
struct Chained {
    struct sigaction previous {};
    void (*before)(int) = nullptr;
    void (*after)(int) = nullptr;
};
Chained chained[MaxSignal];

void chainedHandler(int signalNumber) {
    int saved = errno;
    Chained& c = chained[signalNumber];
    if (c.before) c.before(signalNumber);
    c.previous.sa_handler(signalNumber);
    if (c.after) c.after(signalNumber);
    wake();
    errno = saved;
}

void (*giveBackBeforeEnding)() = nullptr;

constexpr int EndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void giveBackAndReraise(int signalNumber) {
    if (giveBackBeforeEnding) giveBackBeforeEnding();
    // SA_RESETHAND has put the default action back; SA_NODEFER lets the
    // signal through at once.
    std::raise(signalNumber);
}

}  // namespace

int wakeDescriptor() {
    if (pipeEnds[0] < 0) {
        if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) pipeEnds[0] = pipeEnds[1] = -1;
    }
    return pipeEnds[0];
}

void wake() {
    if (pipeEnds[1] < 0) return;
    char byte = 1;
    // A full pipe already wakes the poll; the byte is not needed then.
    [[maybe_unused]] ssize_t n = ::write(pipeEnds[1], &byte, 1);
}

void drainWakes() {
    if (pipeEnds[0] < 0) return;
    char bytes[64];
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
}

void chain(int signalNumber, void (*before)(int), void (*after)(int)) {
    if (signalNumber <= 0 || signalNumber >= MaxSignal) return;
    wakeDescriptor();
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler == SIG_IGN || current.sa_handler == SIG_DFL ||
        current.sa_handler == chainedHandler)
        return;
    Chained& c = chained[signalNumber];
    c.previous = current;
    c.before = before;
    c.after = after;
    struct sigaction action = current;
    action.sa_handler = chainedHandler;
    sigaction(signalNumber, &action, nullptr);
}

namespace {
void (*watched[MaxSignal])(int) = {};
void watchedHandler(int signalNumber) {
    int saved = errno;
    watched[signalNumber](signalNumber);
    wake();
    errno = saved;
}
}  // namespace

void watch(int signalNumber, void (*handler)(int)) {
    if (signalNumber <= 0 || signalNumber >= MaxSignal || !handler) return;
    wakeDescriptor();
    watched[signalNumber] = handler;
    struct sigaction action {};
    action.sa_handler = watchedHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

void installEndingHandlers(void (*giveBack)()) {
    giveBackBeforeEnding = giveBack;
    for (int signalNumber : EndingSignals) {
        struct sigaction current {};
        sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup
        struct sigaction action {};
        action.sa_handler = giveBackAndReraise;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace havrel::console::signals
