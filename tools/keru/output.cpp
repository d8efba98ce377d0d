#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/cp437.h"
#include "csv.h"
#include "geo_file.h"
#include "postal/data_format.h"
#include "utf8.h"

namespace keru {

Output& standardOutput() {
    static Output out{STDOUT_FILENO, {}};
    return out;
}

Output& standardError() {
    static Output* err = [] {
        static Output own{STDERR_FILENO, {}};
        struct stat o {}, e {};
        if (::fstat(STDOUT_FILENO, &o) == 0 && ::fstat(STDERR_FILENO, &e) == 0 && o.st_dev == e.st_dev &&
            o.st_ino == e.st_ino)
            return &standardOutput();
        return &own;
    }();
    return *err;
}

namespace {

// Writes bytes to out's file as they are; false, the fault kept in out, when
// a write fails (and at once when one has failed before).
bool writeOut(Output& out, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (!out.failed && done < size) {
        ssize_t n = ::write(out.fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out.failed = true;
            out.error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return !out.failed;
}

}  // namespace

bool flush(Output& out) {
    writeOut(out, out.buffer.data(), out.used);
    out.used = 0;
    return !out.failed;
}

bool writeThrough(Output& out, std::string_view bytes) {
    return flush(out) && writeOut(out, bytes.data(), bytes.size());
}

// A piece at least a buffer long goes out as it is, after what is buffered,
// rather than being copied into the buffer a block at a time.
void putSlowly(Output& out, std::string_view bytes) {
    if (bytes.size() >= out.buffer.size()) {
        writeThrough(out, bytes);
        return;
    }
    while (!bytes.empty()) {
        if (out.used == out.buffer.size() && !flush(out)) return;
        std::size_t n = std::min(bytes.size(), out.buffer.size() - out.used);
        std::memcpy(out.buffer.data() + out.used, bytes.data(), n);
        out.used += n;
        bytes.remove_prefix(n);
    }
}

bool flushAll() {
    Output& out = standardOutput();
    Output& err = standardError();
    bool written = flush(out);
    if (&err != &out) {
        static bool said = false;  // a batch flushes before every read: once is enough
        if (!written && !said) {
            said = true;
            put(err, "keru: write error: ");
            put(err, std::strerror(out.error));
            put(err, '\n');
        }
        written = flush(err) && written;
    }
    return written;
}

namespace {
bool readFailed = false;
bool inputClosed = false;
}

void markInputClosed() { inputClosed = true; }

std::size_t readBatchInput(char* into, std::size_t size) {
    if (readFailed || standardOutput().failed) return 0;
    // A byte order mark at the start of the input, which editors and
    // spreadsheets put before UTF-8 text (and build skips in a list), is no
    // part of the first query. Until three bytes have come that are one, or
    // one that is not, the bytes are kept and more are read.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    static bool atStart = true;
    std::size_t got = 0;
    for (;;) {
        ssize_t n = inputClosed ? -1 : ::read(STDIN_FILENO, into + got, size - got);
        if (n >= 0) {
            got += static_cast<std::size_t>(n);
            if (!atStart || n == 0) {
                atStart = false;
                return got;
            }
            std::size_t same = 0;
            while (same < got && same < ByteOrderMark.size() && into[same] == ByteOrderMark[same]) ++same;
            if (same == ByteOrderMark.size()) {
                atStart = false;
                std::memmove(into, into + same, got - same);
                got -= same;
                if (got > 0) return got;
            } else if (same < got || got == size) {
                atStart = false;
                return got;
            }
            continue;
        }
        if (!inputClosed && errno == EINTR) continue;
        readFailed = true;
        const int error = inputClosed ? EBADF : errno;
        put(standardError(), "keru: standard input: ");
        put(standardError(), std::strerror(error));
        put(standardError(), '\n');
        return 0;
    }
}

bool inputFailed() { return readFailed; }

bool batchStopped() { return readFailed || standardOutput().failed; }

bool nextLine(LineReader& in, std::array<char, MaxInputLine>& line, std::size_t& length, bool& tooLong) {
    length = 0;
    tooLong = false;
    bool any = false;
    for (;;) {
        if (in.begin == in.end) {
            if (in.atEnd) return any;
            flushAll();
            in.begin = 0;
            in.end = readBatchInput(in.block.data(), in.block.size());
            if (in.end == 0) {
                in.atEnd = true;
                return any && !batchStopped();
            }
        }
        any = true;
        const char* start = in.block.data() + in.begin;
        std::size_t available = in.end - in.begin;
        const void* newline = std::memchr(start, '\n', available);
        std::size_t take = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : available;
        std::size_t room = line.size() - length;
        if (take > room) tooLong = true;
        std::memcpy(line.data() + length, start, std::min(take, room));
        length += std::min(take, room);
        in.begin += take;
        if (newline) {
            ++in.begin;
            return true;
        }
    }
}

// ---- The rows ------------------------------------------------------------

namespace {

OutputOptions options;
const geo::File* longFile = nullptr;  // zip --long
std::string longMismatch;
std::size_t longMissing = 0;

constexpr char32_t Replacement = 0xFFFD;

// The next character of text at at, moving at past it; Replacement for a
// byte that starts no well-formed UTF-8 sequence.
char32_t nextCharacter(std::string_view text, std::size_t& at) {
    char32_t cp = 0;
    std::size_t length = decodeUtf8(text, at, cp);
    if (length == 0) {
        ++at;
        return Replacement;
    }
    at += length;
    return cp;
}

// cp as UTF-8 at out; the number of bytes, 1 to 4.
std::size_t encodeUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, encodeUtf8(bytes, cp));
}

// Code page 437 bytes of a record as UTF-8, quoted as csvField would quote
// them, or as a JSON string. A byte below 32 or 127, which no valid file
// holds, comes out as U+FFFD, as toUtf8 has it, so that no control byte of
// a damaged file reaches the output; the quoting keeps commas, quotes and
// backslashes in their place. Written at to, which holds RecordTextBytes;
// gives how many bytes it wrote.
constexpr std::size_t RecordTextBytes = 2 + 2 * 3 * havrel::CityKeyBytes;
std::size_t recordText(char* to, std::string_view cp437, bool json) {
    // Nearly every name is printable ASCII with nothing to escape, and is
    // copied as it is. One look-up a byte: NotPlain for a byte that is not printable ASCII
    // or needs a backslash or a doubled quote, Comma for a comma.
    constexpr std::uint8_t NotPlain = 1, Comma = 2;
    static constexpr auto Kinds = [] {
        std::array<std::uint8_t, 256> kinds{};
        for (int byte = 0; byte < 256; ++byte)
            kinds[static_cast<std::size_t>(byte)] =
                byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\' ? NotPlain : byte == ',' ? Comma : 0;
        return kinds;
    }();
    std::uint8_t kinds = 0;
    for (char ch : cp437) kinds |= Kinds[static_cast<unsigned char>(ch)];
    const bool plain = (kinds & NotPlain) == 0;
    bool quote = json || (kinds & Comma) != 0;
    std::size_t length = 0;
    if (plain) {
        if (quote) to[length++] = '"';
        std::memcpy(to + length, cp437.data(), cp437.size());
        length += cp437.size();
        if (quote) to[length++] = '"';
        return length;
    }
    for (char ch : cp437) quote = quote || ch == '"';
    if (quote) to[length++] = '"';
    for (char ch : cp437) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7F) {
            if (json ? ch == '"' || ch == '\\' : ch == '"') to[length++] = json ? '\\' : '"';
            to[length++] = ch;
        } else {
            length += encodeUtf8(to + length, byte >= 0x80 ? havrel::console::cp437ToUnicode(byte) : Replacement);
        }
    }
    if (quote) to[length++] = '"';
    return length;
}

void putZipDigits(Output& out, std::int32_t zip) {
    std::array<char, 5> digits{};
    for (int k = 4; k >= 0; --k, zip /= 10) digits[static_cast<std::size_t>(k)] = static_cast<char>('0' + zip % 10);
    put(out, std::string_view(digits.data(), digits.size()));
}

void putLine(Output& out, const std::string& row) {
    put(out, row);
    put(out, '\n');
}

// What keru.geo holds for a ZIP code, for --long.
struct LongRecord {
    geo::Record record{};
    bool held = false;  // the file has the ZIP code
    bool hurt = false;  // a damaged record: empty fields, and the run ends saying the file is damaged
    bool located() const { return held && record.located(); }
};

LongRecord longRecordOf(std::int32_t zip) {
    LongRecord found;
    found.held = zip >= 0 && longFile->find(static_cast<std::uint32_t>(zip), found.record, found.hurt);
    return found;
}

// What --long adds to a ZIP code's row: ,COUNTY,LATITUDE,LONGITUDE or the
// three JSON members, empty or null where keru.geo has none.
void putLongFields(Output& out, const LongRecord& found) {
    std::string_view county = found.held ? longFile->county(found.record) : std::string_view();
    bool located = found.located();
    std::string latitude = located ? geo::degreesText(found.record.latitude) : std::string();
    std::string longitude = located ? geo::degreesText(found.record.longitude) : std::string();
    if (!options.json) {
        put(out, ',');
        put(out, csvField(county));
        put(out, ',');
        put(out, latitude);
        put(out, ',');
        put(out, longitude);
        return;
    }
    put(out, ",\"county\":");
    put(out, county.empty() ? std::string("null") : jsonString(county));
    put(out, ",\"latitude\":");
    put(out, located ? latitude : std::string("null"));
    put(out, ",\"longitude\":");
    put(out, located ? longitude : std::string("null"));
}

// Said on standard error once the row is whole, which may be the same file
// (2>&1, or one terminal): where keru.geo has no coordinates or no record
// for the ZIP code. ZIP codes are our own digits, safe to repeat there.
void sayWhatLongLacks(std::int32_t zip, const LongRecord& found) {
    if (found.located() || found.hurt) return;
    Output& err = standardError();
    put(err, "keru: ");
    putZipDigits(err, zip);
    put(err, ": ");
    put(err, found.held ? std::string_view("has no coordinates") : std::string_view(longMismatch));
    put(err, '\n');
    if (!found.held) ++longMissing;
}

// The empty fields of a row's city, state and, with --long, the rest.
const char* emptyFields() { return longFile ? ",,,,," : ",,"; }

}  // namespace

void setOutputOptions(const OutputOptions& chosen) { options = chosen; }

void setLongRows(const geo::File* file, const std::string& mismatch) {
    longFile = file;
    longMismatch = mismatch;
    longMissing = 0;
}

std::size_t longRowsMissing() { return longMissing; }

const char* csvHeader() { return longFile ? "zip,city,state,county,latitude,longitude" : "zip,city,state"; }

namespace {

// Whether a city record's state and name are all printable ASCII with no
// comma or quote: a CSV row then holds them as they are. Eight
// bytes at a time (the last eight overlapping); never true for a key that
// holds any other byte.
bool plainInCsv(const char* cityRecord) {
    static_assert(havrel::CityKeyBytes >= 8 && havrel::CityKeyBytes <= 24, "a key is two or three words");
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = 0x8080808080808080;
    auto anyZero = [](std::uint64_t word) { return (word - Ones) & ~word & Highs; };
    auto bad = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, cityRecord + at, sizeof word);
        const std::uint64_t below = (word - Ones * 0x20) & ~word & Highs;  // a byte under 0x20
        const std::uint64_t above = ((word + Ones * (127 - 0x7E)) | word) & Highs;  // a byte over 0x7E
        return below | above | anyZero(word ^ (Ones * ',')) | anyZero(word ^ (Ones * '"'));
    };
    std::uint64_t any = bad(havrel::CityKeyBytes - 8);
    for (std::size_t at = 0; at + 8 <= havrel::CityKeyBytes; at += 8) any |= bad(at);
    return any == 0;
}

}  // namespace

void putRecord(Output& out, std::int32_t zip, const char* cityRecord) {
    std::size_t nameLength = havrel::CityNameBytes;
    while (nameLength > 0 && cityRecord[havrel::CityStateBytes + nameLength - 1] == ' ') --nameLength;
    std::string_view name(cityRecord + havrel::CityStateBytes, nameLength);
    std::string_view state(cityRecord, havrel::CityStateBytes);
    // The row is made whole here and goes into the buffer in one piece.
    std::array<char, 64 + 2 * RecordTextBytes> row;
    char* at = row.data();
    auto add = [&](std::string_view bytes) {
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    };
    auto addZip = [&] {
        std::int32_t rest = zip;
        for (int k = 4; k >= 0; --k, rest /= 10) at[k] = static_cast<char>('0' + rest % 10);
        at += 5;
    };
    const bool json = options.json;
    if (!json && !longFile && plainInCsv(cityRecord)) {
        // The common row: ZIP,NAME,ST and its line end, every piece copied
        // at its full width and the row's length counted after.
        addZip();
        *at++ = ',';
        std::memcpy(at, cityRecord + havrel::CityStateBytes, havrel::CityNameBytes);
        at += nameLength;
        *at++ = ',';
        std::memcpy(at, cityRecord, havrel::CityStateBytes);
        at += havrel::CityStateBytes;
        *at++ = '\n';
        put(out, std::string_view(row.data(), static_cast<std::size_t>(at - row.data())));
        return;
    }
    if (json) {
        add("{\"zip\":\"");
        addZip();
        add("\",\"city\":");
        at += recordText(at, name, true);
        add(",\"state\":");
        at += recordText(at, state, true);
    } else {
        addZip();
        *at++ = ',';
        at += recordText(at, name, false);
        *at++ = ',';
        at += recordText(at, state, false);
    }
    LongRecord found;
    if (longFile) {
        // The fields from keru.geo go after the state.
        found = longRecordOf(zip);
        put(out, std::string_view(row.data(), static_cast<std::size_t>(at - row.data())));
        putLongFields(out, found);
        at = row.data();
    }
    add(json ? std::string_view("}\n") : std::string_view("\n"));
    put(out, std::string_view(row.data(), static_cast<std::size_t>(at - row.data())));
    if (longFile) sayWhatLongLacks(zip, found);
}

std::string resultRow(std::int32_t zip, const char* cityRecord) {
    Output row{-1, {}};
    putRecord(row, zip, cityRecord);
    return std::string(row.buffer.data(), row.used - 1);
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        char32_t cp = nextCharacter(text, at);
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (isControl(cp)) {
            constexpr char Hex[] = "0123456789abcdef";
            out += "\\u00";
            out += Hex[cp >> 4];
            out += Hex[cp & 15];
        } else {
            appendUtf8(out, cp);
        }
    }
    return out + "\"";
}

std::string csvEcho(std::string_view text) {
    std::string safe;
    for (std::size_t at = 0; at < text.size();) {
        char32_t cp = nextCharacter(text, at);
        appendUtf8(safe, isControl(cp) ? Replacement : cp);
    }
    return csvField(safe);
}

bool keepZipMiss(bool found, Output& out, std::string_view zip) {
    if (found || !options.keepMisses) return found;
    putLine(out, options.json ? "{\"zip\":" + jsonString(zip) + ",\"found\":false}" : csvEcho(zip) + emptyFields());
    return found;
}

bool keepCityMiss(bool found, Output& out, std::string_view state, std::string_view prefix) {
    if (found || !options.keepMisses) return found;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) of "," + a
    // temporary string in a release build.
    std::string row = options.json ? "{\"city\":" : ",";
    row += options.json ? jsonString(prefix) : csvEcho(prefix);
    row += options.json ? ",\"state\":" : ",";
    row += options.json ? jsonString(state) : csvEcho(state);
    if (options.json) row += ",\"found\":false}";
    putLine(out, row);
    return found;
}

void keepBlank(Output& out) {
    if (options.keepMisses) putLine(out, options.json ? "{\"found\":false}" : emptyFields());
}

}  // namespace keru
