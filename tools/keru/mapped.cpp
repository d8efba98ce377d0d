#include "mapped.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace keru {
namespace {

struct Watched {
    const char* base = nullptr;  // null for a free slot
    std::size_t length = 0;
    std::array<char, 512> line{};
    std::size_t lineLength = 0;
};
// Written only outside the handler; SIGBUS from a read of a mapping is
// raised by that read, never between the writes of a slot.
std::array<Watched, 4> watched;

void fileChanged(int signal, siginfo_t* info, void*) {
    const char* at = static_cast<const char*>(info->si_addr);
    for (const Watched& w : watched) {
        if (w.base && at >= w.base && at < w.base + w.length) {
            (void)!::write(STDERR_FILENO, w.line.data(), w.lineLength);
            ::_exit(1);
        }
    }
    // Not a mapping keru watches: the fault is a crash, and ends keru as one.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
}

}  // namespace

void watchMapping(const void* base, std::size_t length, const std::string& line) {
    auto free = std::find_if(watched.begin(), watched.end(), [](const Watched& w) { return w.base == nullptr; });
    if (!base || free == watched.end()) return;
    free->length = length;
    free->lineLength = std::min(line.size(), free->line.size());
    std::memcpy(free->line.data(), line.data(), free->lineLength);
    free->base = static_cast<const char*>(base);
    struct sigaction handler {};
    handler.sa_sigaction = fileChanged;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGBUS, &handler, nullptr);
}

void unwatchMapping(const void* base) {
    for (Watched& w : watched)
        if (base && w.base == base) w = Watched{};
}

}  // namespace keru
