// Scratch files for the fuzz targets: one private directory per process
// (mkdtemp), files in it made with mkstemp, and the whole directory removed
// when the process ends, a sanitizer's report included. Also small helpers
// every target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// For a target's own checks: left out of the coverage that guides the
// fuzzer, which should follow the system's code, not the checker's loops
// (they also cost most of the time). An attribute, which no constant can
// carry; only clang knows it.
#if defined(__clang__)
#define HAVREL_FUZZ_CHECKER __attribute__((no_sanitize("coverage")))
#else
#define HAVREL_FUZZ_CHECKER
#endif

namespace havrel::fuzz {

// A new empty file in the private directory; gives its path.
std::string newScratchFile();
// Removes the private directory and all in it; the next newScratchFile
// makes a new one. libFuzzer ends a run without exit handlers, so each input
// cleans up after itself through a ScratchScope.
void removeScratch();
struct ScratchScope {
    ScratchScope() = default;
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;
    ~ScratchScope() { removeScratch(); }
};

// Replaces the whole contents of path, keeping the file (same inode), or
// creates it.
bool writeInPlace(const std::string& path, std::string_view bytes);
// Writes bytes to a new file and renames it over path (a new inode).
bool replaceByRename(const std::string& path, std::string_view bytes);
bool appendTo(const std::string& path, std::string_view bytes);
bool truncateTo(const std::string& path, std::size_t length);
void removeFile(const std::string& path);

// Runs with standard error sent to /dev/null, for code that reports a
// refused input there: millions of inputs would otherwise flood the log.
void quietly(void (*work)(void*), void* context);

// A property of the system failed: says which on standard error and aborts,
// so that libFuzzer keeps the input and a replay fails.
[[noreturn]] void fail(const char* what, const std::string& detail = {});

}  // namespace havrel::fuzz
