#include "geo_cli.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "build.h"
#include "csv.h"
#include "geo_build.h"
#include "geo_file.h"
#include "geo_rows.h"
#include "geo_search.h"
#include "echo.h"
#include "faults.h"
#include "files.h"
#include "messages.h"
#include "output.h"
#include "query.h"

namespace keru::geo {

const char* const DistanceSynopsis = "distance [-f FILE] [--geo GEO] [--km] [--json] ZIP ZIP | -";
const char* const DistanceHelp =
    "Prints ZIP,ZIP,MILES: the great-circle distance between the centres of two\n"
    "ZIP codes, from keru.geo, to a hundredth of a mile. With - the pairs are\n"
    "read from standard input, one a line, the two ZIP codes split by a blank\n"
    "or a comma. A ZIP code that is not in keru.geo, or has no coordinates\n"
    "there, is named on standard error; the exit status is then 1.\n"
    "\n"
    "  -f FILE    the data file, found as for zip; keru.geo is the file beside\n"
    "             it with .geo for .dat\n"
    "  --geo GEO  the keru.geo file itself\n"
    "  --km       kilometres instead of miles\n"
    "  --json     one JSON object a line:\n"
    "             {\"from\":\"90210\",\"to\":\"10001\",\"miles\":2453.32}, \"km\" with --km\n";

const char* const NearSynopsis = "near [-f FILE] [--geo GEO] [--km] [--limit N] [--json] CENTRE RADIUS | -";
const char* const NearHelp =
    "Prints ZIP,MILES for every ZIP code whose centre is at most RADIUS miles\n"
    "from CENTRE, nearest first, equal distances in ZIP order. CENTRE is a ZIP\n"
    "code or LAT,LON in decimal degrees (north and east positive). With - the\n"
    "queries are read from standard input, one a line: CENTRE, a blank, RADIUS;\n"
    "each query's rows are then followed by an empty line. A query that finds\n"
    "nothing is named on standard error; the exit status is then 1.\n"
    "\n"
    "  -f FILE, --geo GEO  as for distance\n"
    "  --km                RADIUS and distances in kilometres\n"
    "  --limit N           only the N nearest\n"
    "  --json              one JSON object a row: {\"zip\":\"90210\",\"miles\":0.37},\n"
    "                      \"km\" with --km; a batch's answers still end with\n"
    "                      an empty line\n";

const char* const NearestSynopsis = "nearest [-f FILE] [--geo GEO] [--km] [--json] LAT,LON | -";
const char* const NearestHelp =
    "Prints ZIP,MILES: the ZIP code whose centre is nearest the point LAT,LON\n"
    "(decimal degrees, north and east positive), and how far it is; of equally\n"
    "near ones the lowest. With - the points are read from standard input, one\n"
    "a line.\n"
    "\n"
    "  -f FILE, --geo GEO  as for distance\n"
    "  --km                kilometres instead of miles\n"
    "  --json              one JSON object a line, as for near\n";

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;
constexpr int Misuse = 2;
constexpr std::size_t MaxLine = 4096;

int misuse(const char* synopsis, const std::string& what) {
    keru::put(keru::standardError(), "keru: " + keru::echoed(what) + "\nusage: keru " + synopsis + "\n");
    return Misuse;
}

void handOverRows();

// Messages go through keru's standard error, in order with its rows when
// both are one file; the query is repeated as safe text, never raw bytes.
void fail(std::string_view query, const std::string& why) {
    handOverRows();
    keru::Output& err = keru::standardError();
    keru::put(err, "keru: ");
    keru::put(err, keru::echoed(query));
    keru::put(err, ": ");
    keru::put(err, why);
    keru::put(err, '\n');
}

void damaged(const std::string& path) {
    handOverRows();
    std::string name = keru::echoed(path);
    keru::put(keru::standardError(), "keru: " + name + " is damaged; keru check " + name + " says where\n");
}

struct Output;
// The rows of the command running, which keru's standard output has not
// yet been given: a message must not overtake them (2>&1).
Output* heldRows = nullptr;

// Output collected in one buffer and written in large pieces.
//
// A batch whose input cannot keep it waiting (a file) writes its rows in
// whole blocks of WriteBlock bytes, and what is left at its end. Linux
// caches a file of ext4 or XFS in large folios, and takes a write of a
// whole aligned block in one of them; the same bytes in pieces of other
// lengths cost it twice as much and more. A batch read from a terminal or
// a pipe writes everything before each read, so that a person typing
// queries sees each answer.
struct Output {
    static constexpr std::size_t WriteBlock = 1 << 17;
    std::string text;
    std::size_t used = 0;
    bool readsWait = true;
    Output() { heldRows = this; }
    ~Output() {
        if (heldRows == this) heldRows = nullptr;
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    // Before the first read of a batch: whether reads may wait, and room
    // for a block and the rows of a call after it, made at once (a single
    // query needs a few bytes).
    void startBatch() {
        struct stat input {};
        readsWait = !(::fstat(STDIN_FILENO, &input) == 0 && (S_ISREG(input.st_mode) || S_ISBLK(input.st_mode)));
        text.resize(WriteBlock + (1 << 15));
    }
    // Into keru's standard output, which writes it in its own blocks.
    void flush() {
        keru::put(keru::standardOutput(), std::string_view(text.data(), used));
        used = 0;
    }
    // Before a read: everything keru has buffered, rows and messages,
    // written, or, when the read cannot wait, the whole blocks of rows.
    void writeAll() {
        writeFirst(readsWait ? used : used / WriteBlock * WriteBlock);
        keru::flushAll();
    }
    void maybeFlush() {
        if (used >= WriteBlock) writeFirst(used / WriteBlock * WriteBlock);
    }
    // The first bytes of the rows written straight from here, after what
    // keru has buffered; the rest kept.
    void writeFirst(std::size_t bytes) {
        keru::writeThrough(keru::standardOutput(), std::string_view(text.data(), bytes));
        std::memmove(text.data(), text.data() + bytes, used - bytes);
        used -= bytes;
    }
    void room(std::size_t bytes) {
        if (used + bytes > text.size()) text.resize(std::max(text.size() * 2, used + bytes));
    }
    void put(char c) {
        room(1);
        text[used++] = c;
    }
    void put(std::string_view part) {
        room(part.size());
        std::memcpy(text.data() + used, part.data(), part.size());
        used += part.size();
    }
    // A row ZIP,DISTANCE (the distance to the hundredth), with its line end.
    bool json = false;  // --json: {"zip":"90210","miles":0.37}, "km" with --km
    void row(std::uint32_t zip, double angle, bool km) {
        if (json) {
            put("{\"zip\":\"");
            this->zip(zip);
            put(km ? "\",\"km\":" : "\",\"miles\":");
            distance(angle, km);
            put("}\n");
            return;
        }
        room(48);
        char* at = text.data() + used;
        at = zipDigits(at, zip);
        *at++ = ',';
        at = hundredthsDigits(at, hundredths(angle, km));
        *at++ = '\n';
        used = static_cast<std::size_t>(at - text.data());
    }
    void zip(std::uint32_t zip) {
        room(8);
        used = static_cast<std::size_t>(zipDigits(text.data() + used, zip) - text.data());
    }
    void distance(double angle, bool km) {
        room(32);
        used = static_cast<std::size_t>(hundredthsDigits(text.data() + used, hundredths(angle, km)) - text.data());
    }

};

// The rows held so far, given to keru's standard output ahead of a message.
void handOverRows() {
    if (heldRows) heldRows->flush();
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Plain loops rather than find_first_not_of, which looks each byte up in
// its set by a call: a batch of thousands of lines notices.
std::string_view trimmed(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Calls each(line) for every non-blank line of standard input, trimmed. A
// line of more than MaxLine bytes before its newline is named and skipped,
// whether one read brings it whole or several in pieces; memory stays bounded
// whatever arrives. each gives false for a query that failed.
// Before each read, which may wait, beforeRead writes the rows and
// messages so far, so that a person typing queries sees each answer.
//
// bulk, if given, is offered the bytes from the start of a line to the end
// of what has been read, before any search for a newline or trimming; it
// answers the whole lines it can take at once and gives where it stopped,
// which is a line start: the line there, if any, takes the general way.
// Lines of a batch usually all take the bulk way, in one pass over the
// buffer. Some bytes after those read are readable, so that it may load a
// line in one piece.
constexpr std::size_t Slack = PairLineSlack;
constexpr auto NoBulk = [](const char* begin, const char*) { return begin; };
// skipped, if given, is called after a line too long to answer is named, as
// each would end a failed query's answer (near's empty line).
constexpr auto NoSkipped = [] {};

template <typename BeforeRead, typename Each, typename Bulk = decltype(NoBulk), typename Skipped = decltype(NoSkipped)>
bool forEachInputLine(BeforeRead beforeRead, Each each, Bulk bulk = NoBulk, Skipped skipped = NoSkipped) {
    constexpr std::size_t Size = 1 << 16;
    std::vector<char> buffer(Size + Slack);
    std::size_t held = 0;
    bool allFound = true, skipping = false;
    // Named by its first bytes, which a message cuts anyway.
    auto tooLong = [&](const char* line) {
        fail(std::string_view(line, keru::MaxEchoed + 1), "line longer than " + std::to_string(MaxLine) + " bytes");
        skipped();
        allFound = false;
    };
    for (;;) {
        beforeRead();
        const std::size_t n = keru::readBatchInput(buffer.data() + held, Size - held);
        if (n == 0 && keru::batchStopped()) return false;
        bool end = n == 0;
        held += n;
        std::size_t start = 0;
        for (;;) {
            if (!skipping) start = static_cast<std::size_t>(bulk(buffer.data() + start, buffer.data() + held) - buffer.data());
            auto* newline = static_cast<char*>(std::memchr(buffer.data() + start, '\n', held - start));
            if (!newline && !end) break;
            std::size_t stop = newline ? static_cast<std::size_t>(newline - buffer.data()) : held;
            if (!skipping && stop - start > MaxLine) {
                // Whole in the buffer, but as long as one that arrives in pieces.
                tooLong(buffer.data() + start);
            } else if (!skipping && stop > start) {
                std::string_view line = trimmed({buffer.data() + start, stop - start});
                if (!line.empty()) allFound = each(line) && allFound;
            }
            skipping = false;
            start = stop + 1;
            if (!newline) break;
        }
        if (end) return allFound && !keru::inputFailed();
        held -= std::min(start, held);
        std::memmove(buffer.data(), buffer.data() + std::min(start, Size), held);
        // What is held is the start of a line with no newline yet: more
        // than MaxLine bytes of it and the line is too long, however it ends.
        if (held > MaxLine) {
            if (!skipping) tooLong(buffer.data());
            skipping = true;
            held = 0;
        }
    }
}

bool isZip(std::string_view text) {
    return text.size() == 5 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint32_t zipValue(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
}

// A radius: 1 to 5 digits, optionally a point and up to 15 more; nothing
// else, so no sign, exponent, NaN or infinity.
std::optional<double> parseRadius(std::string_view text) {
    std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    auto digits = [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || whole.size() > 5 || !digits(whole)) return {};
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > MostDecimals || !digits(fraction))) return {};
    double value = 0;
    for (char c : whole) value = value * 10 + (c - '0');
    double scale = 0.1;
    for (char c : fraction) value += (c - '0') * scale, scale /= 10;
    return value;
}

std::string decimalsProblem(const char* what) {
    return std::string("the ") + what + " has more than " + std::to_string(MostDecimals) + " digits after the point";
}

std::string radiusProblem(std::string_view text, bool km) {
    if (tooManyDecimals(text)) return decimalsProblem("radius");
    return std::string("the radius must be a decimal number of ") + (km ? "kilometres" : "miles") + " from 0 to 99999";
}

// LAT,LON: two numbers of degrees, blanks allowed around the comma. Says why
// not in problem; orZip where a ZIP code would have done as well (near).
std::optional<Centre> parsePoint(std::string_view text, std::string& problem, bool orZip) {
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        problem = orZip ? "not a ZIP code or LAT,LON" : "not LAT,LON";
        return {};
    }
    std::string_view latitudeText = trimmed(text.substr(0, comma)), longitudeText = trimmed(text.substr(comma + 1));
    std::optional<std::int32_t> latitude = parseDegrees(latitudeText);
    std::optional<std::int32_t> longitude = parseDegrees(longitudeText);
    if (!latitude || *latitude < -90 * Microdegrees || *latitude > 90 * Microdegrees) {
        problem = tooManyDecimals(latitudeText) ? decimalsProblem("latitude")
                                                : "the latitude must be a decimal number of degrees from -90 to 90";
        return {};
    }
    if (!longitude || *longitude < -180 * Microdegrees || *longitude > 180 * Microdegrees) {
        problem = tooManyDecimals(longitudeText) ? decimalsProblem("longitude")
                                                 : "the longitude must be a decimal number of degrees from -180 to 180";
        return {};
    }
    return centreAt(*latitude, *longitude);
}

// The options of the geographic commands.
struct Options {
    std::string dataFile;  // -f
    std::string geoFile;   // --geo
    bool km = false;
    bool json = false;  // --json
    std::size_t limit = SIZE_MAX;     // near --limit
    std::vector<std::string> operands;
};

bool parseOptions(const std::vector<std::string>& args, const char* synopsis, bool takesLimit,
                  Options& options, int& status) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty file name (an unset variable) is none, not the file keru would look for.
        auto value = [&](std::string& into, bool fileName = true) {
            if (i + 1 == args.size() || (fileName && args[i + 1].empty())) {
                status = misuse(synopsis, arg + " needs a value");
                return false;
            }
            into = args[++i];
            return true;
        };
        // A negative latitude is an operand, not an option.
        bool number = arg.size() > 1 && arg[0] == '-' && (std::isdigit(static_cast<unsigned char>(arg[1])) != 0);
        if (arg == "--") {
            options.operands.insert(options.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                    args.end());
            break;
        } else if (arg == "-f") {
            if (!value(options.dataFile)) return false;
        } else if (arg == "--geo") {
            if (!value(options.geoFile)) return false;
        } else if (arg == "--km") {
            options.km = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--limit" && takesLimit) {
            std::string text;
            if (!value(text, false)) return false;
            if (text.empty() || text.size() > 7 || !std::all_of(text.begin(), text.end(), ::isdigit) ||
                std::stoul(text) == 0) {
                status = misuse(synopsis, "--limit needs a whole number from 1 to 9999999");
                return false;
            }
            options.limit = std::stoul(text);
        } else if (arg.size() > 1 && arg[0] == '-' && !number) {
            status = misuse(synopsis, "unknown option " + arg);
            return false;
        } else {
            // Blanks around an operand are dropped, as they are around a
            // line of standard input.
            options.operands.emplace_back(trimmed(arg));
        }
    }
    return true;
}

// Finds and maps keru.geo: --geo, else beside -f FILE, else beside the
// keru.dat that havrel would find. False, having said why, when there is
// none: the geographic commands need it, the rest of keru does not.
bool openGeo(const Options& options, File& file) {
    std::string path = options.geoFile;
    if (path.empty() && !options.dataFile.empty()) path = geoPathFor(options.dataFile);
    if (path.empty()) {
        if (!openForQueries("")) return false;
        path = geoPathFor(queryFilePath());
        closeAfterQueries();
    }
    std::string problem;
    if (openFile(path, file, problem)) return true;
    struct stat data {};
    // A data file named by -f that is not there either is said first: its
    // name is the one to look at, keru.geo only comes beside it.
    if (problem == std::strerror(ENOENT) && options.geoFile.empty() && !options.dataFile.empty() &&
        ::stat(options.dataFile.c_str(), &data) != 0 && errno == ENOENT)
        fail(options.dataFile, std::strerror(ENOENT));
    if (problem == std::strerror(ENOENT) && options.geoFile.empty())
        keru::put(keru::standardError(),
                  "keru: " + keru::echoed(path) +
                      ": no such file: the counties and coordinates are in a keru.geo beside keru.dat,\n"
                      "made by keru build LIST --geo GEOLIST -o keru.dat\n");
    else
        fail(path, problem);
    return false;
}

// The end of a run: a damaged file found on the way turns success into failure.
int finish(const File& file, const std::string& path, bool allFound, Output& output) {
    output.flush();
    if (file.damaged) {
        damaged(path);
        return Failure;
    }
    return allFound ? Success : Failure;
}

std::string geoName(const Options& options) { return options.geoFile.empty() ? "keru.geo" : options.geoFile; }

// A located record of a ZIP code; false, having said why, when there is none.
bool locatedZip(const File& file, std::string_view zip, Record& record) {
    if (!isZip(zip)) {
        fail(zip, "not a five-digit ZIP code");
        return false;
    }
    bool hurt = false;
    if (!file.find(zipValue(zip), record, hurt)) {
        if (!hurt) fail(zip, "no such ZIP code in keru.geo");  // a damaged record: the run ends saying so
        return false;
    }
    if (!record.located()) {
        fail(zip, "has no coordinates");
        return false;
    }
    return true;
}

// An operand of the command line that is no ZIP code, point or radius is a
// command line keru does not understand (2), as a bad option is; one of the
// right form that keru.geo lacks is a miss (1), as is every bad line of a
// batch. Each gives the exit status for a bad operand, or Success.
int checkZipOperand(const char* synopsis, std::string_view text) {
    return isZip(text) ? Success : misuse(synopsis, std::string(text) + ": not a five-digit ZIP code");
}

int checkPointOperand(const char* synopsis, std::string_view text, bool orZip) {
    std::string problem;
    if ((orZip && isZip(text)) || parsePoint(text, problem, orZip)) return Success;
    return misuse(synopsis, std::string(text) + ": " + problem);
}

}  // namespace

namespace {

// For a batch of distances: the vector of every ZIP code, indexed by the
// ZIP code (geo_rows), in anonymous memory whose pages are filled in by one
// call, since a page fault for each of them, taken one by one, costs dearly
// on a virtual machine; the file's own pages likewise, as the table is made
// from every record.
struct ZipIndex {
    void* memory = nullptr;
    std::size_t bytes = 0;
    PairTable table;  // table.index is null until made
    ZipIndex() = default;
    ZipIndex(const ZipIndex&) = delete;
    ZipIndex& operator=(const ZipIndex&) = delete;
    ~ZipIndex() {
        if (memory) ::munmap(memory, bytes);
    }
    // False when the memory cannot be had or the file has more records than
    // the table can number; the batch then searches the file line by line.
    bool make(const File& file) {
        bytes = pairTableBytes(file);
        memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED) {
            memory = nullptr;
            return false;
        }
#ifdef MADV_POPULATE_READ
        ::madvise(const_cast<std::uint8_t*>(file.base), file.length, MADV_POPULATE_READ);  // a hint: may fail
#endif
        PairTable made;
        if (!fillPairTable(file, memory, made)) return false;
        table = made;
        return true;
    }
};

}  // namespace

// ---- distance ----------------------------------------------------------------

int runDistance(const std::vector<std::string>& args) {
    Options options;
    int status = Success;
    if (!parseOptions(args, DistanceSynopsis, false, options, status)) return status;
    bool batch = options.operands.size() == 1 && options.operands[0] == "-";
    if (!batch && options.operands.size() != 2) return misuse(DistanceSynopsis, "distance needs two ZIP codes, or -");
    for (std::size_t k = 0; !batch && k < 2; ++k)
        if (int bad = checkZipOperand(DistanceSynopsis, options.operands[k])) return bad;
    File file;
    if (!openGeo(options, file)) return Failure;
    Output output;
    output.json = options.json;

    ZipIndex zips;
    if (batch) zips.make(file);
    auto lookup = [&](std::string_view zip, Vector& at) {
        Record record;
        if (!locatedZip(file, zip, record)) return false;
        at = record.at;
        return true;
    };
    auto pair = [&](std::string_view a, std::string_view b) {
        Vector first{}, second{};
        bool found = lookup(a, first);
        found = lookup(b, second) && found;
        if (!found) return false;
        output.put(output.json ? "{\"from\":\"" : "");
        output.zip(zipValue(a));
        output.put(output.json ? "\",\"to\":\"" : ",");
        output.zip(zipValue(b));
        output.put(output.json ? (options.km ? "\",\"km\":" : "\",\"miles\":") : ",");
        output.distance(angleBetween(first, second), options.km);
        output.put(output.json ? "}\n" : "\n");
        output.maybeFlush();
        return true;
    };
    // The line nearly every batch consists of is answered straight from the
    // input buffer (geo_rows); any other line, or a ZIP code the table
    // lacks, takes the general way, which names what is wrong.
    auto bulk = [&](const char* at, const char* end) {
        if (!zips.table.index || output.json) return at;
        constexpr std::size_t Most = 1024;  // lines a call, so the buffer stays small
        for (;;) {
            std::size_t lines = std::min(static_cast<std::size_t>(end - at) / PairLineBytes, Most);
            output.room(lines * PairRowRoom);
            PairRows rows = answerPairLines(zips.table, options.km, at, lines * PairLineBytes, output.text.data() + output.used);
            output.used += rows.bytes;
            output.maybeFlush();
            at += rows.lines * PairLineBytes;
            if (rows.lines < Most) return at;
        }
    };
    bool allFound;
    if (batch) {
        output.startBatch();
        allFound = forEachInputLine([&] { output.writeAll(); }, [&](std::string_view line) {
            std::size_t split = 0;
            while (split < line.size() && !isBlank(line[split]) && line[split] != ',') ++split;
            if (split == line.size()) {
                fail(line, "needs two ZIP codes");
                return false;
            }
            return pair(line.substr(0, split), trimmed(line.substr(split + 1)));
        }, bulk);
    } else {
        allFound = pair(options.operands[0], options.operands[1]);
    }
    int result = finish(file, geoName(options), allFound, output);
    closeFile(file);
    return result;
}

// ---- near and nearest ----------------------------------------------------------

namespace {

// A ZIP code with coordinates or LAT,LON as a centre; false, having said why.
bool parseCentre(const File& file, std::string_view text, Centre& centre) {
    if (isZip(text)) {
        Record record;
        if (!locatedZip(file, text, record)) return false;
        // The centre's latitude and longitude choose the grid cells read,
        // and its vector the distances: a record whose two disagree (as
        // check tells them) is damaged, and a search from it would read the
        // wrong cells. One conversion a query.
        if (!coordinatesInRange(record) || !vectorMatchesCoordinates(record)) {
            file.damaged = true;
            return false;
        }
        centre = {record.latitude, record.longitude, record.at};
        return true;
    }
    std::string problem;
    std::optional<Centre> point = parsePoint(text, problem, true);
    if (!point) fail(text, problem);
    if (point) centre = *point;
    return point.has_value();
}

}  // namespace

int runNear(const std::vector<std::string>& args) {
    Options options;
    int status = Success;
    if (!parseOptions(args, NearSynopsis, true, options, status)) return status;
    bool batch = options.operands.size() == 1 && options.operands[0] == "-";
    if (!batch && options.operands.size() != 2) return misuse(NearSynopsis, "near needs CENTRE and RADIUS, or -");
    if (!batch) {
        if (int bad = checkPointOperand(NearSynopsis, options.operands[0], true)) return bad;
        if (!parseRadius(options.operands[1]))
            return misuse(NearSynopsis, options.operands[0] + " " + options.operands[1] + ": " +
                                            radiusProblem(options.operands[1], options.km));
    }
    File file;
    if (!openGeo(options, file)) return Failure;
    Output output;
    output.json = options.json;
    std::vector<Found> found;
    std::vector<std::uint64_t> rounded;
    auto query = [&](std::string_view centreText, std::string_view radiusText) {
        std::string name = std::string(centreText) + " " + std::string(radiusText);
        Centre centre{};
        if (!parseCentre(file, centreText, centre)) return false;
        std::optional<double> radius = parseRadius(radiusText);
        if (!radius) {
            fail(name, radiusProblem(radiusText, options.km));
            return false;
        }
        near(file, centre, *radius / (options.km ? EarthRadiusKm : EarthRadiusMiles), options.limit, found);
        if (output.json) {
            for (const Found& f : found) output.row(f.zip, f.angle(), options.km);
        } else {
            // The distances first, in a loop of their own whose square roots
            // overlap, then the rows, each written straight into the buffer.
            rounded.resize(found.size());
            for (std::size_t k = 0; k < found.size(); ++k)
                rounded[k] = hundredths(found[k].angle(), options.km);
            output.room(found.size() * 20);
            char* at = output.text.data() + output.used;
            for (std::size_t k = 0; k < found.size(); ++k) {
                at = zipDigits(at, found[k].zip);
                *at++ = ',';
                at = hundredthsDigits(at, rounded[k]);
                *at++ = '\n';
            }
            output.used = static_cast<std::size_t>(at - output.text.data());
        }
        output.maybeFlush();
        if (found.empty()) fail(name, std::string("no ZIP code within that many ") + (options.km ? "kilometres" : "miles"));
        return !found.empty();
    };
    bool allFound;
    if (batch) {
        output.startBatch();
        file.checkEveryRecord();  // once, rather than at every point of every query
        allFound = forEachInputLine([&] { output.writeAll(); }, [&](std::string_view line) {
            std::size_t split = line.size();
            while (split > 0 && line[split - 1] != ' ' && line[split - 1] != '\t') --split;
            split = split == 0 ? std::string_view::npos : split - 1;
            bool ok = split != std::string_view::npos && query(trimmed(line.substr(0, split)), line.substr(split + 1));
            if (split == std::string_view::npos) fail(line, "needs CENTRE and RADIUS");
            output.put('\n');
            return ok;
        }, NoBulk, [&] { output.put('\n'); });
    } else {
        allFound = query(options.operands[0], options.operands[1]);
    }
    int result = finish(file, geoName(options), allFound, output);
    closeFile(file);
    return result;
}

int runNearest(const std::vector<std::string>& args) {
    Options options;
    int status = Success;
    if (!parseOptions(args, NearestSynopsis, false, options, status)) return status;
    if (options.operands.size() != 1) return misuse(NearestSynopsis, "nearest needs one LAT,LON, or -");
    if (options.operands[0] != "-")
        if (int bad = checkPointOperand(NearestSynopsis, options.operands[0], false)) return bad;
    File file;
    if (!openGeo(options, file)) return Failure;
    Output output;
    output.json = options.json;
    auto query = [&](std::string_view text) {
        std::string problem;
        std::optional<Centre> point = parsePoint(text, problem, false);
        if (!point) {
            fail(text, problem);
            return false;
        }
        Found found{};
        if (!nearest(file, *point, found)) {
            fail(text, "keru.geo holds no coordinates");
            return false;
        }
        output.row(found.zip, found.angle(), options.km);
        output.maybeFlush();
        return true;
    };
    bool batch = options.operands[0] == "-";
    if (batch) {
        output.startBatch();
        file.checkEveryRecord();  // once, rather than at every point of every query
    }
    bool allFound = batch ? forEachInputLine([&] { output.writeAll(); }, query) : query(options.operands[0]);
    int result = finish(file, geoName(options), allFound, output);
    closeFile(file);
    return result;
}

// ---- build, check, dump ----------------------------------------------------------

bool takeGeoListOption(std::vector<std::string>& args, std::string& geoList) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") break;
        if (args[i] == "-o") {
            ++i;  // its value, whatever it reads, as for every option
            continue;
        }
        if (args[i] != "--geo") continue;
        if (i + 1 == args.size() || args[i + 1].empty()) {
            keru::sayLine("keru: --geo needs a file name\nusage: keru build IN.csv [--geo GEO.csv] -o OUT.dat [--report]");
            return false;
        }
        geoList = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    return true;
}

bool readGeoListForBuild(const std::string& geoList, const std::vector<ZipRow>& rows, std::string& bytes) {
    std::string text, problem;
    if (!readZipListFile(geoList, text, problem)) {
        keru::sayLine("keru: " + problem);
        return false;
    }
    Faults faults;
    std::vector<GeoRow> geoRows = readGeoList(geoList, text, rows, faults);
    sayFaults(faults, geoList);
    if (!faults.empty()) {
        keru::sayLine("keru: " + std::to_string(faults.size()) + " fault(s) in " + keru::echoed(geoList) +
                      "; nothing written");
        return false;
    }
    bytes = geoFileBytes(geoRows);
    return true;
}

int checkGeo(const std::string& path, const std::string& bytes) {
    std::vector<std::string> faults = checkGeoFile(bytes);
    const std::string shown = keru::echoed(path);
    for (const std::string& fault : faults) keru::sayLine(shown + ": " + fault);
    if (!faults.empty()) {
        keru::sayLine("keru: " + shown + ": " + std::to_string(faults.size()) + " fault(s)");
        return Failure;
    }
    keru::print(shown + ": valid: " + describeGeoFile(bytes) + "\n");
    return Success;
}

int dumpGeo(const std::string& path, const std::string& bytes) {
    if (!checkGeoFile(bytes).empty()) return checkGeo(path, bytes);
    keru::print(dumpGeoFile(bytes));
    return Success;
}

// ---- zip --long ------------------------------------------------------------------

namespace {
File longFile;
std::string longPath;
}

bool openLongRows(const std::string& dataPath) {
    Options beside;
    beside.dataFile = dataPath;
    if (!openGeo(beside, longFile)) return false;
    longPath = geoPathFor(dataPath);
    setLongRows(&longFile, "not in " + keru::echoed(longPath) + ", which does not match " + keru::echoed(dataPath));
    return true;
}

bool closeLongRows() {
    bool complete = longRowsMissing() == 0 && !longFile.damaged;
    if (longFile.damaged) damaged(longPath);
    setLongRows(nullptr, "");
    closeFile(longFile);
    return complete;
}

}  // namespace keru::geo
