// keru's standard output and standard error, and its reading of standard
// input: buffered in blocks, so that a batch of queries costs a few system
// calls whatever its length, and still answered line by line when a person
// (or another program waiting for each answer) types the queries.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace keru {

// A buffered output to a file descriptor. Bytes go out when the buffer is
// full, on flush, and before keru waits for more input.
struct Output {
    int fd;
    std::array<char, 1 << 16> buffer;
    std::size_t used = 0;
    bool failed = false;  // a write failed; later bytes are dropped
    int error = 0;        // its errno
};

Output& standardOutput();
// Standard error; when it is the same file as standard output (2>&1) it is
// standard output itself, so that messages stay in order with the rows.
Output& standardError();

// Writes what is buffered; false when this or an earlier write failed.
bool flush(Output& out);
void putSlowly(Output& out, std::string_view bytes);

inline void put(Output& out, std::string_view bytes) {
    if (bytes.size() <= out.buffer.size() - out.used) {
        std::memcpy(out.buffer.data() + out.used, bytes.data(), bytes.size());
        out.used += bytes.size();
    } else {
        putSlowly(out, bytes);
    }
}
inline void put(Output& out, char byte) {
    if (out.used == out.buffer.size() && !flush(out)) return;
    out.buffer[out.used++] = byte;
}
// Flushes standard output and then standard error; false if either failed,
// having said so on standard error when that is still possible.
bool flushAll();

// Lines of standard input, read in blocks. Before each read that may wait,
// everything buffered is written, so answers never wait behind a read.
struct LineReader {
    std::array<char, 1 << 16> block;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool atEnd = false;
};

// The next line without its line end, at most MaxInputLine bytes of it; too
// long is set when the line had more, which were dropped. False at the end
// of input (a last line without a line end is still a line).
inline constexpr std::size_t MaxInputLine = 4096;
bool nextLine(LineReader& in, std::array<char, MaxInputLine>& line, std::size_t& length, bool& tooLong);

}  // namespace keru
