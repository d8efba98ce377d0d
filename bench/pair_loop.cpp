// keru's batch of distances timed in its own process, the way npm_geo_peer.js
// times zipcodes.distance in its: the pairs already in memory, nothing read
// or written while the clock runs.
//   pair_loop GEO PAIRS OUT PASSES
// Makes the pair table of GEO as `keru distance -` does, reads PAIRS (lines
// of the usual shape, every ZIP code located) whole, then answers them PASSES
// times with the batch's own calls: answerPairLines over 1024 lines at a
// time into a buffer that is handed on in whole 128 KiB blocks, the rest
// moved to its front, as the batch's output does before each write. The
// rows of a first, untimed pass go to OUT, for make bench to compare with
// keru's. Prints JSON: firstMs (the first timed pass) and bestMs.
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geo_file.h"
#include "geo_rows.h"

using namespace keru::geo;

namespace {

constexpr std::size_t Most = 1024;             // lines a call, as the batch makes them
constexpr std::size_t WriteBlock = 1 << 17;    // what the batch writes at once

int fail(const std::string& why) {
    std::fprintf(stderr, "pair_loop: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return fail("usage: pair_loop GEO PAIRS OUT PASSES");
    const int passes = std::atoi(argv[4]);
    if (passes < 1) return fail("PASSES must be at least 1");
    File file;
    std::string problem;
    if (!openFile(argv[1], file, problem)) return fail(problem);
    const std::size_t tableBytes = pairTableBytes(file);
    void* memory = ::mmap(nullptr, tableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    PairTable table;
    if (memory == MAP_FAILED || !fillPairTable(file, memory, table)) return fail("no pair table");

    std::ifstream in(argv[2], std::ios::binary);
    std::string pairs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) return fail(std::string(argv[2]) + ": cannot be read");
    const std::size_t lines = pairs.size() / PairLineBytes;
    if (lines * PairLineBytes != pairs.size()) return fail("PAIRS is not all lines of the usual shape");
    pairs.append(PairLineSlack, '\0');

    std::vector<char> text(WriteBlock + Most * PairRowRoom);
    std::string rows;  // the check pass's
    // One pass; handOn takes each whole block.
    auto pass = [&](auto handOn) {
        std::size_t used = 0;
        for (std::size_t at = 0; at < lines;) {
            const std::size_t n = std::min(Most, lines - at);
            PairRows done = answerPairLines(table, false, pairs.data() + at * PairLineBytes, n * PairLineBytes,
                                            text.data() + used);
            if (done.lines != n) return false;
            used += done.bytes;
            at += n;
            if (used >= WriteBlock) {
                const std::size_t whole = used / WriteBlock * WriteBlock;
                handOn(text.data(), whole);
                std::memmove(text.data(), text.data() + whole, used - whole);
                used -= whole;
            }
        }
        handOn(text.data(), used);
        return true;
    };
    if (!pass([&](const char* bytes, std::size_t n) { rows.append(bytes, n); }))
        return fail("a line the batch does not answer straight from the table");
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out || std::fwrite(rows.data(), 1, rows.size(), out) != rows.size() || std::fclose(out) != 0)
        return fail(std::string(argv[3]) + ": cannot be written");

    double first = 0, best = 0;
    volatile char seen = 0;  // so that no handing on is left out
    for (int k = 0; k < passes; ++k) {
        auto start = std::chrono::steady_clock::now();
        pass([&](const char* bytes, std::size_t n) { seen = n > 0 ? bytes[n - 1] : seen; });
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (k == 0) first = best = ms;
        best = std::min(best, ms);
    }
    std::printf("{\"firstMs\": %.6f, \"bestMs\": %.6f}\n", first, best);
    closeFile(file);
    return 0;
}
