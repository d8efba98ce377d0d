// The terminal layer's signal plumbing, without a terminal: a chained
// handler runs after the one it wraps and wakes a poll; an ending signal
// gives the terminal back and still ends the process by that signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "console/signals.h"

namespace havrel::console {
namespace {

volatile std::sig_atomic_t order = 0;
void earlier(int) { order = order * 10 + 1; }
void before(int) { order = order * 10 + 2; }
void after(int) { order = order * 10 + 3; }

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

TEST(Signals, AChainedHandlerRunsAroundTheOldOneAndWakesThePoll) {
    std::signal(SIGUSR1, earlier);
    signals::chain(SIGUSR1, before, after);
    signals::drainWakes();
    ASSERT_GE(signals::wakeDescriptor(), 0);
    EXPECT_FALSE(readable(signals::wakeDescriptor()));
    order = 0;
    std::raise(SIGUSR1);
    EXPECT_EQ(order, 213);  // before, the old handler, after
    EXPECT_TRUE(readable(signals::wakeDescriptor()));
    signals::drainWakes();
    EXPECT_FALSE(readable(signals::wakeDescriptor()));
    // Chaining again does not wrap the wrapper.
    signals::chain(SIGUSR1, before, after);
    order = 0;
    std::raise(SIGUSR1);
    EXPECT_EQ(order, 213);  // before, the old handler, after
    std::signal(SIGUSR1, SIG_DFL);
}

TEST(Signals, IgnoredAndDefaultSignalsAreLeftAlone) {
    std::signal(SIGUSR2, SIG_IGN);
    signals::chain(SIGUSR2, before, after);
    order = 0;
    std::raise(SIGUSR2);
    EXPECT_EQ(order, 0);
    std::signal(SIGUSR2, SIG_DFL);
    signals::chain(SIGUSR2, before, after);
    struct sigaction now {};
    sigaction(SIGUSR2, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

int givenBack = -1;
void giveBack() {
    char byte = 'g';
    [[maybe_unused]] ssize_t n = ::write(givenBack, &byte, 1);
}

TEST(Signals, AnEndingSignalGivesBackThenEndsByThatSignal) {
    for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPIPE, SIGIO,
                       SIGRTMIN, SIGRTMAX}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            givenBack = ends[1];
            signals::installEndingHandlers(giveBack);
            std::raise(number);
            ::_exit(0);  // not reached
        }
        ::close(ends[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        char byte = 0;
        EXPECT_EQ(::read(ends[0], &byte, 1), 1) << number;
        EXPECT_EQ(byte, 'g');
        ::close(ends[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << number;
        EXPECT_EQ(WTERMSIG(status), number);
    }
}

void handledBefore(int) { ::_exit(8); }

TEST(Signals, AnIgnoredHangUpStaysIgnoredAndAHandlerSetBeforeStays) {
    struct Case {
        int number;
        void (*disposition)(int);
        int status;  // the child's exit status: its own end, or the handler's
    };
    for (Case c : {Case{SIGHUP, SIG_IGN, 7}, Case{SIGUSR2, handledBefore, 8}}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(c.number, c.disposition);
            signals::installEndingHandlers(giveBack);
            std::raise(c.number);
            ::_exit(7);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.number;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.number;
    }
}

}  // namespace
}  // namespace havrel::console
