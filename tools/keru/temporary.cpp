#include "temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "echo.h"

namespace keru {
namespace {

constexpr const char* Marker = ".keru-tmp.";
constexpr std::size_t RandomPart = 6;  // the XXXXXX mkstemp fills in
constexpr std::array<int, 3> Signals = {SIGINT, SIGTERM, SIGHUP};

// The names the handler removes, empty where there is none: a build holds
// the temporary files of both its outputs until both are complete. Written
// only with the signals blocked; the handlers are installed while one is
// held.
constexpr std::size_t MostPending = 2;
char pendingTemporary[MostPending][PATH_MAX + 1];
struct sigaction previous[Signals.size()];

bool anyPending() {
    for (const char* name : pendingTemporary)
        if (name[0] != 0) return true;
    return false;
}

void removeAndDie(int signal) {
    for (const char* name : pendingTemporary)
        if (name[0] != 0) ::unlink(name);
    // Ends as the signal would have ended keru, so that the shell sees it.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

sigset_t signalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : Signals) sigaddset(&set, signal);
    return set;
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string temporaryPrefix(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary file's name must be a file name too: a long NAME is cut
    // so that the dot, the marker and the random part still fit.
    constexpr std::size_t MostName = NAME_MAX - 1 - std::char_traits<char>::length(Marker) - RandomPart;
    if (name.size() > MostName) name.resize(MostName);
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return directory + "." + name + Marker;
}

int removeLeftovers(const std::string& path) {
    std::string prefix = temporaryPrefix(path);
    std::string leaf = prefix.substr(prefix.rfind('/') + 1);
    std::string directory = directoryOf(path);
    DIR* listing = ::opendir(directory.c_str());
    if (!listing) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (name.size() != leaf.size() + RandomPart || name.compare(0, leaf.size(), leaf) != 0) continue;
        std::string candidate = directory + "/" + name;
        int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // A keru that is still writing holds the lock; only a dead one's file goes.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(candidate.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

int createTemporary(const std::string& path, std::string& temporary, std::string& problem) {
    temporary = temporaryPrefix(path) + std::string(RandomPart, 'X');
    if (temporary.size() > PATH_MAX) {
        problem = "cannot create a temporary file beside " + echoed(path) + ": " + std::strerror(ENAMETOOLONG);
        return -1;
    }
    // The name is registered with the signals held back, so that no signal
    // comes between the file's creation and the handler knowing it.
    sigset_t set = signalSet(), old;
    ::sigprocmask(SIG_BLOCK, &set, &old);
    std::size_t slot = 0;
    while (slot < MostPending && pendingTemporary[slot][0] != 0) ++slot;
    int fd = -1, error = EMFILE;  // more at once than a build needs
    if (slot < MostPending) {
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        error = errno;
    }
    if (fd >= 0) {
        ::flock(fd, LOCK_EX | LOCK_NB);
        if (!anyPending()) {
            struct sigaction handler {};
            handler.sa_handler = removeAndDie;
            sigemptyset(&handler.sa_mask);
            for (std::size_t k = 0; k < Signals.size(); ++k) {
                ::sigaction(Signals[k], nullptr, &previous[k]);
                // A signal keru was started to ignore stays ignored.
                if (previous[k].sa_handler != SIG_IGN) ::sigaction(Signals[k], &handler, nullptr);
            }
        }
        std::memcpy(pendingTemporary[slot], temporary.c_str(), temporary.size() + 1);
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd < 0) problem = "cannot create a temporary file beside " + echoed(path) + ": " + std::strerror(error);
    return fd;
}

void releaseTemporary(const std::string& temporary) {
    sigset_t set = signalSet(), old;
    ::sigprocmask(SIG_BLOCK, &set, &old);
    bool released = false;
    for (char* name : pendingTemporary)
        if (name[0] != 0 && temporary == name) {
            name[0] = 0;
            released = true;
        }
    if (released && !anyPending())
        for (std::size_t k = 0; k < Signals.size(); ++k) ::sigaction(Signals[k], &previous[k], nullptr);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace keru
