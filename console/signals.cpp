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

// Every signal whose default action ends the process, not only the usual
// ones: a kill -USR1 from a script, alarm(), ulimit -t or a real-time
// signal ends it just as surely, and without these the terminal was left
// in the form's modes.
constexpr int EndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGABRT,   SIGSEGV, SIGBUS,  SIGFPE, SIGILL, SIGTRAP, SIGSYS,
    SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Every signal is held while the terminal is given back, which can take as
// long as the terminal takes to answer (see discardMouseReports): a second
// Ctrl+C meanwhile, or a SIGTERM after the SIGHUP of a closing window, would
// otherwise end the process half way, the terminal still in the form's modes.
void giveBackAndReraise(int signalNumber) {
    if (giveBackBeforeEnding) giveBackBeforeEnding();
    // SA_RESETHAND has put the default action back: the signal raised again
    // waits for the handler's return, which lets it through and so ends the
    // process by it.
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

namespace {
void giveBackOn(int signalNumber) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0) return;
    // Ignored (SIGHUP under nohup) stays ignored; a handler set before
    // main (a sanitizer's, a profiler's SIGPROF) stays that handler.
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = giveBackAndReraise;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void installEndingHandlers(void (*giveBack)()) {
    giveBackBeforeEnding = giveBack;
    for (int signalNumber : EndingSignals) giveBackOn(signalNumber);
    // The real-time signals, whose numbers the C library decides at run time.
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) giveBackOn(signalNumber);
}

}  // namespace havrel::console::signals
