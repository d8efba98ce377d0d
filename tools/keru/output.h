// keru's standard output and standard error, and its reading of standard
// input: buffered in blocks, so that a batch of queries costs a few system
// calls whatever its length, and still answered line by line when a person
// (or another program waiting for each answer) types the queries.
//
// The rows keru zip and keru city print go through the same buffer: CSV
// (ZIP,CITY,STATE) or one JSON object a line, and, with --keep-misses, a row
// for a query that found nothing, so that the output stays line for line
// with the queries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace keru {

namespace geo {
struct File;
}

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
// Writes what is buffered and then bytes, without copying them into the
// buffer; false as flush.
bool writeThrough(Output& out, std::string_view bytes);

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
// of input (a last line without a line end is still a line), and where
// readBatchInput ends it.
inline constexpr std::size_t MaxInputLine = 4096;
bool nextLine(LineReader& in, std::array<char, MaxInputLine>& line, std::size_t& length, bool& tooLong);

// One read of standard input for a batch, made after what is buffered has
// been written: the number of bytes read into into, 0 at the end of the
// input. A batch also ends once standard output cannot be written, since no
// answer would reach anyone and an endless input would be read for ever;
// and where a read fails (standard input a directory), which is said on
// standard error and makes inputFailed true.
std::size_t readBatchInput(char* into, std::size_t size);
bool inputFailed();
// Whether the batch was ended early, by a failed read or by standard output:
// the bytes held of a line not yet ended are then no last line, only the
// part of one that had arrived, and are not answered.
bool batchStopped();
// Standard input was closed when keru started: its first read fails as a
// closed one would (EBADF), rather than finding an empty input.
void markInputClosed();

// How rows look.
struct OutputOptions {
    bool json = false;        // --json: {"zip":"90210","city":"BEVERLY HILLS","state":"CA"}
    bool keepMisses = false;  // --keep-misses: a row for every query, found or not
};

// Set once, from the command line, before the first row.
void setOutputOptions(const OutputOptions& options);

// zip --long: every ZIP code's row goes on with its county, latitude and
// longitude from file (mapped, open while rows are made), empty fields in
// CSV and null in JSON where it has none, and said on standard error. A ZIP
// code that file does not hold at all (a keru.geo of another list) gets the
// same empty fields, and is named with why on standard error: mismatch says
// what, e.g. "not in keru.geo, which does not match keru.dat". Null file:
// rows as before.
void setLongRows(const geo::File* file, const std::string& mismatch);

// How many rows since setLongRows lacked their keru.geo record.
std::size_t longRowsMissing();

// The CSV header line for the rows being made, without the line end:
// zip,city,state, and county,latitude,longitude after it with --long.
const char* csvHeader();

// Every answer goes out through this: the row of a ZIP code and the 23 bytes
// of its city record (code page 437) and a line end; CSV "ZIP,CITY,STATE"
// with the name as UTF-8 quoted as CSV needs, or with --json one object;
// with --long, what keru.geo adds to it.
void putRecord(Output& out, std::int32_t zip, const char* cityRecord);

// The same row as a string, without the line end.
std::string resultRow(std::int32_t zip, const char* cityRecord);

// With --keep-misses, puts the row of a query that found nothing: the
// query's own fields as typed, the others empty (CSV) or left out (JSON),
// and "found":false. A ZIP query (a ZIP code, ZIP+4 or prefix) gives
// 90211,, or {"zip":"90211","found":false}; a city query ,PREFIX,STATE or
// {"city":"PREFIX","state":"STATE","found":false}. Each gives found back and
// puts nothing when found is true.
bool keepZipMiss(bool found, Output& out, std::string_view zip);
bool keepCityMiss(bool found, Output& out, std::string_view state, std::string_view prefix);

// With --keep-misses, puts the row of a blank input line: ",," or
// {"found":false}.
void keepBlank(Output& out);

// Text as a JSON string, in quotes: ", \ and the control characters (C0,
// DEL, C1) escaped, \" \\ and \u00XX; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view text);

// Text made safe to echo into a CSV field: bytes that are not UTF-8 and
// the control characters become U+FFFD, then quoted as CSV needs.
std::string csvEcho(std::string_view text);

}  // namespace keru
