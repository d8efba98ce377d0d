/*
 * Makes, changes and deletes the files a fuzz input works on, inside a temporary directory made on
 * first use. The directory's path sits in one static string, and an empty string means that there
 * is none at present. newScratchFile asks for the directory, and replaceByRename goes through
 * newScratchFile, so either can bring it into being; removal clears the string and the next
 * request starts anew. Failing to make the directory or a scratch file aborts, while a failed
 * write, append, truncation or rename returns false.
 */
#include "scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// Only a build with AddressSanitizer has its runtime to link against.
#if defined(__SANITIZE_ADDRESS__)
#define HAVREL_HAVE_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HAVREL_HAVE_SANITIZER_HOOKS 1
#endif
#endif
#ifdef HAVREL_HAVE_SANITIZER_HOOKS
#include <sanitizer/common_interface_defs.h>
#endif

namespace havrel::fuzz {
namespace {

// Built on the first call, which privateDirectory makes before it registers atExit; exit therefore
// runs the handler before this string is destroyed.
std::string& directory() {
    static std::string dir;
    return dir;
}

void removeDirectory() {
    if (directory().empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory(), ignored);
    directory().clear();
}

void atExit() { removeDirectory(); }

const std::string& privateDirectory() {
    if (directory().empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "havrel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("havrel fuzz: mkdtemp");
            std::abort();
        }
        directory() = pattern;
        // A static initializer runs once, so the handler is registered a single time however often
        // the directory is made again.
        static const bool registered = std::atexit(atExit) == 0;
        (void)registered;
#ifdef HAVREL_HAVE_SANITIZER_HOOKS
        // A crash report ends the process without atexit; the directory
        // must still go.
        __sanitizer_set_death_callback(removeDirectory);
#endif
    }
    return directory();
}

// write may take fewer bytes than asked: if 6 of 10 go out, the next round sends 4 from offset 6.
// A result of 0 counts as failure, which keeps the loop from running forever.
bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string newScratchFile() {
    std::string pattern = privateDirectory() + "/keru.dat.XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        std::perror("havrel fuzz: mkstemp");
        std::abort();
    }
    ::close(fd);
    return pattern;
}

void removeScratch() { removeDirectory(); }

bool writeInPlace(const std::string& path, std::string_view bytes) {
    // Created if missing: an input that removed the file must not leave
    // every later one without it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    ::close(fd);
    return ok;
}

bool replaceByRename(const std::string& path, std::string_view bytes) {
    std::string fresh = newScratchFile();
    if (!writeInPlace(fresh, bytes) || ::rename(fresh.c_str(), path.c_str()) != 0) {
        removeFile(fresh);
        return false;
    }
    return true;
}

bool appendTo(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    ::close(fd);
    return ok;
}

bool truncateTo(const std::string& path, std::size_t length) {
    // A length past the end makes the file longer, filled with zero bytes.
    return ::truncate(path.c_str(), static_cast<off_t>(length)) == 0;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

void quietly(void (*work)(void*), void* context) {
    // Flushed before each switch, so that buffered text goes where it was meant to go.
    std::fflush(stderr);
    int saved = ::dup(2);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 2);
    work(context);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(null);
    ::close(saved);
}

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz: property failed: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

}  // namespace havrel::fuzz
