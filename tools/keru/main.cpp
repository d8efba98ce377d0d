// keru: builds, checks, dumps and queries keru.dat, the data file of havrel.
// This file is the command line: one handler per command, each with its help.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "build.h"
#include "check.h"
#include "cp437.h"
#include "diff.h"
#include "dump.h"
#include "geo_cli.h"
#include "geo_file.h"
#include "echo.h"
#include "faults.h"
#include "files.h"
#include "messages.h"
#include "output.h"
#include "query.h"
#include "states.h"
#include "report.h"
#include "zip_list.h"

#ifndef KERU_VERSION
#define KERU_VERSION "unknown"
#endif

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;  // a fault found, a query that found nothing
constexpr int Misuse = 2;   // a command line keru does not understand

struct Command {
    const char* name;
    const char* synopsis;
    const char* help;  // what follows the synopsis in COMMAND --help
    int (*run)(const std::vector<std::string>& args);
};

int runBuild(const std::vector<std::string>& args);
int runCheck(const std::vector<std::string>& args);
int runDump(const std::vector<std::string>& args);
int runZip(const std::vector<std::string>& args);
int runCity(const std::vector<std::string>& args);

const Command Commands[] = {
    {"build", "build IN.csv [--geo GEO.csv] -o OUT.dat [--report]",
     "Makes a data file from a ZIP list: CSV with a header row naming the\n"
     "columns zip, city and state (in any order), one row per ZIP code, UTF-8.\n"
     "City names are stored in capitals. A name longer than 18 characters has\n"
     "its words abbreviated as the postal service does (NORTH N, SAINT ST,\n"
     "SPRINGS SPGS, ...) until it fits, and is cut to 18 if it still does not;\n"
     "names that become the same are one city.\n"
     "Every bad row is reported as FILE:LINE: what is wrong (the first 100,\n"
     "then how many more), and then nothing is written. OUT.dat is replaced\n"
     "whole or not at all (and OUT.geo with it); an output that is an input,\n"
     "or is not a regular file, is refused, and a symbolic link has the file\n"
     "it leads to replaced.\n"
     "\n"
     "  -o OUT.dat     the data file to write\n"
     "  --report       list every name that was shortened, names that look like\n"
     "                 a firm's (a digit, INC, CORP, BANK, ...), cities of one\n"
     "                 state spelled two ways (JCT/JUNCTION, HTS/HEIGHTS,\n"
     "                 ST/SAINT, MT/MOUNT, FT/FORT), and what was written\n"
     "  --geo GEO.csv  also write OUT.geo (OUT.dat with .geo for .dat): county,\n"
     "                 latitude and longitude of each ZIP code, from CSV with\n"
     "                 the columns zip, county, latitude and longitude, one row\n"
     "                 per ZIP code of IN.csv, empty fields where there are none;\n"
     "                 each point must lie in its state's bounds\n",
     runBuild},
    {"check", "check FILE",
     "Verifies every rule the lookups rely on: counts, file length, both tables\n"
     "in order, ranges that do not overlap, indexes that name records, ZIP codes\n"
     "up to 99999, code digits where numbers are read, no byte 13 or 26 in a\n"
     "state or name; and that build would write every byte the same from the\n"
     "list dump gives, so that dump then build gives the file back. Prints each\n"
     "fault with its record numbers on standard error and exits 1; prints one\n"
     "summary line and exits 0 when there is none.\n"
     "A keru.geo file gets its own checks: records in ZIP order, coordinates in\n"
     "range and matching their vectors, county names, the grid.\n",
     runCheck},
    {"dump", "dump FILE",
     "Writes a valid data file back out as a ZIP list that build accepts:\n"
     "the header zip,city,state, then one row per ZIP code in ascending order.\n"
     "A keru.geo file is dumped as the list build --geo reads.\n",
     runDump},
    {"zip", "zip [-f FILE] [--long] [--prefix] [--json | --header] [--keep-misses] ZIP... | -",
     "Prints ZIP,CITY,STATE for each five-digit ZIP code, found by the form's\n"
     "own search; a ZIP+4 code (90210-1234 or 902101234) is looked up by its\n"
     "first five digits. With - the ZIP codes are read from standard input, one\n"
     "a line. A ZIP code that is not in the file is named on standard error;\n"
     "the exit status is then 1.\n"
     "\n"
     "  -f FILE        the data file; without it, keru.dat is looked for as\n"
     "                 havrel looks: current directory, PATH, beside the\n"
     "                 program, ../share/havrel from it, $XDG_DATA_HOME/havrel\n"
     "                 (or ~/.local/share/havrel), each $XDG_DATA_DIRS/havrel\n"
     "                 (or /usr/local/share/havrel, /usr/share/havrel)\n"
     "  --prefix       each ZIP is one to five digits: every ZIP code that\n"
     "                 begins so, ascending\n"
     "  --json         one JSON object a line:\n"
     "                 {\"zip\":\"90210\",\"city\":\"BEVERLY HILLS\",\"state\":\"CA\"}\n"
     "  --header       the CSV header zip,city,state first\n"
     "  --keep-misses  a row for a query that finds nothing too: the query, two\n"
     "                 empty fields (90214,,) or {\"zip\":\"90214\",\"found\":false};\n"
     "                 a blank line of standard input gives ,, or\n"
     "                 {\"found\":false}, so output lines follow input lines\n"
     "  --long         add COUNTY,LATITUDE,LONGITUDE from keru.geo beside the\n"
     "                 data file, and to --json \"county\", \"latitude\" and\n"
     "                 \"longitude\"; empty fields or null, and said on standard\n"
     "                 error, where it has none; a kept miss has five empty\n"
     "                 fields (90214,,,,,)\n",
     runZip},
    {"city", "city [-f FILE] [--all] [--json | --header] [--keep-misses] STATE PREFIX | -",
     "Prints the first city of STATE whose name begins with PREFIX, in file\n"
     "order, as ZIP,CITY,STATE with the city's first ZIP code; letters match\n"
     "without regard to case, and an empty PREFIX matches every city.\n"
     "When no name begins with PREFIX as typed, the other spellings count:\n"
     "SAINT for ST and ST for SAINT, MOUNT/MT, FORT/FT, NORTH/N and every\n"
     "abbreviation build makes (a period after one, as in ST. LOUIS, ends its\n"
     "word as a blank does), and letters with or without accents (PENA for\n"
     "PEÑA, PEÑA for PENA).\n"
     "With --all, every matching city instead, in any of these spellings, one\n"
     "ZIP,CITY,STATE row for each of its ZIP codes: cities in file order, each\n"
     "city's ZIP codes ascending.\n"
     "With - the queries are read from standard input, one a line: the state,\n"
     "a blank or a comma, then the prefix; either may be quoted as CSV quotes\n"
     "it (NY,\"NEW Y\"). A query that matches nothing, or a\n"
     "state the file does not have, is named on standard error; the exit status\n"
     "is then 1.\n"
     "\n"
     "  -f FILE        the data file, as for zip\n"
     "  --all          every matching city with all its ZIP codes\n"
     "  --json         one JSON object a line, as for zip\n"
     "  --header       the CSV header zip,city,state first\n"
     "  --keep-misses  a row for a query that finds nothing too: an empty ZIP,\n"
     "                 the prefix and the state as typed (,ZZ,NY) or\n"
     "                 {\"city\":\"ZZ\",\"state\":\"NY\",\"found\":false}; a blank line\n"
     "                 gives ,, or {\"found\":false}\n",
     runCity},
    {"diff", "diff OLD NEW",
     "Compares two ZIP lists, each a data file or a CSV list as build reads it,\n"
     "names compared as a data file stores them. Prints a line for each ZIP code\n"
     "added (in NEW only), removed (in OLD only) or moved to another city or\n"
     "state, in ZIP order, then the counts. Exit status 0 when the lists are the\n"
     "same, 1 when they differ, 2 when a file cannot be read or is not valid or\n"
     "the output cannot be written.\n",
     keru::runDiff},
    {"distance", keru::geo::DistanceSynopsis, keru::geo::DistanceHelp, keru::geo::runDistance},
    {"near", keru::geo::NearSynopsis, keru::geo::NearHelp, keru::geo::runNear},
    {"nearest", keru::geo::NearestSynopsis, keru::geo::NearestHelp, keru::geo::runNearest},
};

// The usage text, to standard output for --help and to standard error when
// keru is run without a command.
std::string usageText() {
    std::string text = "usage: keru COMMAND [ARGS]\n\n"
                       "Builds, checks, dumps and queries keru.dat, the data file of havrel.\n\n"
                       "commands:\n";
    for (const Command& command : Commands) text += std::string("  keru ") + command.synopsis + "\n";
    return text + "\n  keru COMMAND --help  more on one command\n"
                  "  keru --version       the version\n\n"
                  "Exit status: 0 success, 1 a fault found or a query that found nothing (or\n"
                  "output that could not be written), 2 a command line keru does not\n"
                  "understand.\n";
}

const Command* currentCommand = nullptr;

int misuse(const std::string& what) {
    keru::sayLine("keru: " + keru::echoed(what));
    if (currentCommand)
        keru::sayLine(std::string("usage: keru ") + currentCommand->synopsis);
    else
        keru::sayLine("Try 'keru --help'.");
    return Misuse;
}

int failure(const std::string& what) {
    keru::sayLine("keru: " + what);
    return Failure;
}

// The options and operands of one command, split as its flags say.
struct Parsed {
    std::vector<std::string> operands;
    std::string file;                // -f or -o
    std::vector<std::string> flags;  // --report, --all, --json ... as given
    bool has(std::string_view flag) const {
        return std::find(flags.begin(), flags.end(), flag) != flags.end();
    }
};

// Splits args; false (with the reason printed) on an unknown option or a
// missing value. valueOption (or null) and flagOptions are the command's own.
bool parse(const std::vector<std::string>& args, const char* valueOption,
           std::initializer_list<std::string_view> flagOptions, Parsed& parsed, int& status) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   args.end());
            break;
        }
        if (valueOption && arg == valueOption) {
            // An empty name (an unset variable) is none: not the file keru would look for.
            if (i + 1 == args.size() || args[i + 1].empty()) {
                status = misuse(arg + " needs a file name");
                return false;
            }
            parsed.file = args[++i];
        } else if (std::find(flagOptions.begin(), flagOptions.end(), arg) != flagOptions.end()) {
            parsed.flags.push_back(arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            status = misuse("unknown option " + arg);
            return false;
        } else {
            parsed.operands.push_back(arg);
        }
    }
    return true;
}

std::string zipText(std::int32_t zip) {
    std::string text = std::to_string(zip);
    return std::string(text.size() < 5 ? 5 - text.size() : 0, '0') + text;
}

int runBuild(const std::vector<std::string>& buildArgs) {
    std::vector<std::string> args = buildArgs;
    std::string geoList;
    if (!keru::geo::takeGeoListOption(args, geoList)) return Misuse;
    Parsed parsed;
    int status = Success;
    if (!parse(args, "-o", {"--report"}, parsed, status)) return status;
    if (parsed.operands.size() != 1) return misuse("build takes one ZIP list");
    if (parsed.file.empty()) return misuse("build needs -o OUT.dat");
    const std::string& input = parsed.operands[0];
    // Every output against every input, as files (a link or a hard link is
    // the file itself), and each output as what a rename may replace: all
    // before anything is read or written.
    std::vector<std::string> outputs = {parsed.file};
    if (!geoList.empty()) outputs.push_back(keru::geo::geoPathFor(parsed.file));
    std::string problem;
    for (const std::string& output : outputs) {
        if (keru::isSameFile(input, output))
            return failure(keru::echoed(output) + " is the ZIP list itself; nothing written");
        if (!geoList.empty() && keru::isSameFile(geoList, output))
            return failure(keru::echoed(output) + " is the geo list itself; nothing written");
    }
    std::vector<std::string> targets;
    for (const std::string& output : outputs) {
        if (!keru::outputTarget(output, targets.emplace_back(), problem)) return failure(problem + "; nothing written");
    }
    if (targets.size() == 2 && keru::isSameTarget(targets[0], targets[1]))
        return failure(keru::echoed(outputs[1]) + " is " + keru::echoed(outputs[0]) + " itself; nothing written");

    keru::reuseFreedMemory();
    keru::ZipList list;
    {
        // The text goes once it is read, and the memory it held serves the
        // tables made after it.
        std::string text;
        if (!keru::readZipListFile(input, text, problem)) return failure(problem);
        keru::Faults faults;
        list = keru::readPackedZipList(input, text, faults);
        keru::sayFaults(faults, input);
        if (!faults.empty())
            return failure(std::to_string(faults.size()) + " fault(s) in " + keru::echoed(input) +
                           "; nothing written");
    }
    if (list.rows.empty()) return failure(keru::echoed(input) + " holds no ZIP code; nothing written");
    const bool report = parsed.has("--report");
    // The rows one by one, for what reads them so; a plain build needs only the packed list.
    const std::vector<keru::ZipRow> rows = report || !geoList.empty() ? keru::unpackedRows(list)
                                                                      : std::vector<keru::ZipRow>();

    std::string geoBytes;
    if (!geoList.empty() && !keru::geo::readGeoListForBuild(geoList, rows, geoBytes)) return Failure;

    // Both files are written in full before either is renamed into place, so
    // that a build that fails leaves both as they were. The two renames come
    // one right after the other; only a rename of a whole directory could
    // make them one step, so a crash or a failed rename between them can still
    // leave the new OUT.dat beside the old OUT.geo, and the second failing
    // says so.
    keru::PendingFile data, geo;
    if (!keru::prepareFile(
            parsed.file, [&](const keru::BlockWriter& write) { keru::putDataFile(list, nullptr, write); }, data,
            problem))
        return failure(problem + "; nothing written");
    if (!geoList.empty() &&
        !keru::prepareFile(outputs[1], [&](const keru::BlockWriter& write) { write(geoBytes); }, geo, problem)) {
        keru::discardFile(data);
        return failure(problem + "; nothing written");
    }
    if (!keru::commitFile(data, problem)) {
        keru::discardFile(geo);
        return failure(problem + "; nothing written");
    }
    if (!geoList.empty() && !keru::commitFile(geo, problem))
        return failure(problem + "; " + keru::echoed(parsed.file) + " was written, " + keru::echoed(outputs[1]) +
                       " was not and does not match it");
    if (report) {
        std::vector<keru::ShortenedName> shortened;
        const std::string image = keru::dataFileImage(list, &shortened);
        const keru::Tables tables = keru::tablesOfImage(image, std::move(shortened));
        std::size_t merged = 0;
        for (const keru::ShortenedName& name : tables.shortened) {
            keru::print(name.state + " " + keru::toUtf8(name.original) + " -> " + keru::toUtf8(name.stored) +
                        (name.merged ? " (merged)\n" : "\n"));
            merged += name.merged;
        }
        for (const keru::FirmName& name : keru::firmLikeNames(rows))
            keru::print(name.state + " " + keru::toUtf8(name.name) + ": looks like a firm's name (" +
                        zipText(name.firstZip) + ", " + std::to_string(name.zipCount) + " ZIP code" +
                        (name.zipCount == 1 ? ")\n" : "s)\n"));
        for (const keru::SpelledTwice& city : keru::abbreviatedTwice(tables)) {
            std::string names;
            for (const std::string& name : city.names) names += (names.empty() ? "" : " / ") + keru::toUtf8(name);
            keru::print(city.state + " " + names + ": one name spelled " + std::to_string(city.names.size()) + " ways\n");
        }
        keru::print(std::to_string(tables.shortened.size()) + " names shortened, " + std::to_string(merged) +
                    " of them merged with another; " + keru::echoed(parsed.file) + ": " + std::to_string(rows.size()) +
                    " ZIP codes, " + std::to_string(tables.ranges.size()) + " zip ranges, " +
                    std::to_string(tables.cities.size()) + " cities\n");
    }
    return Success;
}

// Reads a data file and prints its faults; true if it has none.
bool loadValid(const std::vector<std::string>& args, std::string& path, std::string& bytes, int& status) {
    Parsed parsed;
    if (!parse(args, nullptr, {}, parsed, status)) return false;
    if (parsed.operands.size() != 1) {
        status = misuse("expected one data file");
        return false;
    }
    path = parsed.operands[0];
    status = Failure;
    std::string problem;
    if (!keru::readDataOrGeoFile(path, bytes, problem)) {
        failure(problem);
        return false;
    }
    if (keru::geo::looksLikeGeoFile(bytes)) return false;  // the caller checks it as keru.geo
    std::vector<std::string> faults = keru::checkDataFile(bytes);
    if (faults.empty()) faults = keru::checkRebuildable(bytes);
    const std::string shown = keru::echoed(path);
    for (const std::string& fault : faults) keru::sayLine(shown + ": " + fault);
    if (!faults.empty()) {
        keru::sayLine("keru: " + shown + ": " + std::to_string(faults.size()) + " fault(s)");
        return false;
    }
    status = Success;
    return true;
}

int runCheck(const std::vector<std::string>& args) {
    std::string path, bytes;
    int status = Success;
    if (loadValid(args, path, bytes, status))
        keru::print(keru::echoed(path) + ": valid: " + keru::describeDataFile(bytes) + "\n");
    else if (keru::geo::looksLikeGeoFile(bytes))
        return keru::geo::checkGeo(path, bytes);
    return status;
}

int runDump(const std::vector<std::string>& args) {
    std::string path, bytes;
    int status = Success;
    if (loadValid(args, path, bytes, status)) keru::print(keru::dumpDataFile(bytes));
    else if (keru::geo::looksLikeGeoFile(bytes))
        return keru::geo::dumpGeo(path, bytes);
    return status;
}

std::string_view trimmedLine(std::string_view line) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

// The output options of zip and city; false, with the reason printed, for a pair that cannot go together.
bool setOutput(const Parsed& parsed, int& status) {
    if (parsed.has("--json") && parsed.has("--header")) {
        status = misuse("--header is for CSV, not --json");
        return false;
    }
    keru::setOutputOptions({parsed.has("--json"), parsed.has("--keep-misses")});
    return true;
}

// Runs a query for each operand, or for each line of standard input for "-".
int runQueries(const Parsed& parsed, bool (*query)(const std::string& text, const Parsed& parsed)) {
    if (!keru::openForQueries(parsed.file)) return Failure;
    bool longRows = parsed.has("--long");  // zip: county and coordinates from keru.geo
    if (longRows && !keru::geo::openLongRows(keru::queryFilePath())) {
        keru::closeAfterQueries();
        return Failure;
    }
    if (parsed.has("--header")) {
        keru::put(keru::standardOutput(), keru::csvHeader());
        keru::put(keru::standardOutput(), '\n');
    }
    bool allFound = true;
    for (const std::string& operand : parsed.operands) {
        if (operand != "-") {
            allFound = query(operand, parsed) && allFound;
            continue;
        }
        static keru::LineReader input;
        static std::array<char, keru::MaxInputLine> line;
        std::size_t length = 0;
        bool tooLong = false;
        // One string for every line, so that a line costs no allocation.
        static std::string text;
        while (keru::nextLine(input, line, length, tooLong)) {
            text.assign(trimmedLine(std::string_view(line.data(), length)));
            if (tooLong) {
                keru::put(keru::standardError(), "keru: " + keru::echoed(text) + ": a query line longer than " +
                                                     std::to_string(keru::MaxInputLine) + " bytes\n");
                // Still a row, so that the output stays line for line.
                keru::keepBlank(keru::standardOutput());
                allFound = false;
            } else if (!text.empty()) {
                allFound = query(text, parsed) && allFound;
            } else {
                keru::keepBlank(keru::standardOutput());
            }
        }
    }
    if (longRows) allFound = keru::geo::closeLongRows() && allFound;
    keru::closeAfterQueries();
    return allFound && !keru::inputFailed() ? Success : Failure;
}

int runZip(const std::vector<std::string>& args) {
    Parsed parsed;
    int status = Success;
    if (!parse(args, "-f", {"--prefix", "--long", "--json", "--header", "--keep-misses"}, parsed, status))
        return status;
    if (parsed.operands.empty()) return misuse("zip needs a ZIP code, or - to read them");
    // Blanks around a ZIP code are dropped, as they are on standard input.
    for (std::string& operand : parsed.operands) operand = trimmedLine(operand);
    if (!setOutput(parsed, status)) return status;
    // Asked once, not for each of a batch's queries.
    static bool byPrefix = false;
    byPrefix = parsed.has("--prefix");
    return runQueries(parsed, [](const std::string& zip, const Parsed&) {
        keru::Output& out = keru::standardOutput();
        bool found = byPrefix ? keru::queryZipPrefix(zip, out) : keru::queryZip(zip, out);
        return keru::keepZipMiss(found, out, zip);
    });
}

bool cityQuery(const std::string& state, const std::string& prefix, const Parsed& options) {
    return keru::keepCityMiss(keru::queryCity(state, prefix, options.has("--all"), keru::standardOutput()), keru::standardOutput(), state, prefix);
}

// A field of a line as CSV quotes it ("NEW Y", "" for a quote inside it)
// without its quotes, into out; a field not quoted so as it is.
void unquoteInto(std::string_view field, std::string& out) {
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') {
        out.assign(field);
        return;
    }
    out.clear();
    for (std::size_t k = 1; k + 1 < field.size(); ++k) {
        out += field[k];
        if (field[k] == '"' && field[k + 1] == '"') ++k;
    }
}

// A line of standard input: the state, a blank or a comma, then the prefix;
// either may be quoted as CSV quotes it (NY,"NEW Y").
bool cityLine(const std::string& line, const Parsed& options) {
    std::size_t split = 0;  // the first blank or comma
    while (split < line.size() && line[split] != ' ' && line[split] != '\t' && line[split] != ',') ++split;
    if (split == line.size()) split = std::string::npos;
    static std::string state, prefix;  // kept from line to line: no allocation per query
    unquoteInto(std::string_view(line).substr(0, split), state);
    unquoteInto(split == std::string::npos ? std::string_view() : trimmedLine(std::string_view(line).substr(split + 1)),
                prefix);
    return cityQuery(state, prefix, options);
}

int runCity(const std::vector<std::string>& args) {
    Parsed parsed;
    int status = Success;
    if (!parse(args, "-f", {"--all", "--json", "--header", "--keep-misses"}, parsed, status)) return status;
    if (parsed.operands.size() == 1 && parsed.operands[0] == "-") {
        if (!setOutput(parsed, status)) return status;
        return runQueries(parsed, cityLine);
    }
    if (parsed.operands.size() != 2) return misuse("city needs STATE and PREFIX, or - to read them");
    if (!setOutput(parsed, status)) return status;
    if (!keru::openForQueries(parsed.file)) return Failure;
    if (parsed.has("--header")) keru::put(keru::standardOutput(), "zip,city,state\n");
    bool found = cityQuery(parsed.operands[0], parsed.operands[1], parsed);
    keru::closeAfterQueries();
    return found ? Success : Failure;
}

// Standard input, output and error closed when keru starts would be taken by
// the first files it opens, so that rows could land in a data file being
// written: each is opened on /dev/null for reading instead, so that writing
// there fails as a closed one would (EBADF) and is reported as such; a
// batch's read of a closed standard input likewise.
void holdClosedStandardFiles() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (fd == STDIN_FILENO) keru::markInputClosed();
        int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// How many letters to change, add, drop or swap with the next to make a into
// b (an optimal string alignment distance); both are short.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The unknown command, and the command it is one or two slips from, if any
// (the nearest; the first of those as near).
std::string unknownCommand(const std::string& name) {
    std::string what = "unknown command " + keru::echoed(name);
    if (name.size() > 20) return what;  // no command is near
    std::string lowered = name;
    for (char& ch : lowered)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    const Command* nearest = nullptr;
    std::size_t best = 3;
    for (const Command& command : Commands) {
        std::size_t distance = editDistance(lowered, command.name);
        // A slip in a name of two or three letters must not make it another word.
        if (distance < best && distance < std::string_view(command.name).size() - 1) {
            best = distance;
            nearest = &command;
        }
    }
    return nearest ? what + "; did you mean " + nearest->name + "?" : what;
}

// Whether arg is an option of command that takes the next argument as its
// value, as the command's parser does: that argument is the value even when
// it reads --help (zip -f --help names the file --help).
bool takesValue(const Command& command, std::string_view arg) {
    const std::string_view name = command.name;
    if (name == "build") return arg == "-o" || arg == "--geo";
    if (name == "zip" || name == "city") return arg == "-f";
    if (name == "distance" || name == "near" || name == "nearest")
        return arg == "-f" || arg == "--geo" || (name == "near" && arg == "--limit");
    return false;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        keru::say(usageText());
        return Misuse;
    }
    bool help = args[0] == "--help" || args[0] == "-h";
    if (help || args[0] == "--version") {
        if (args.size() > 1) return misuse(args[0] + " takes no arguments");
        keru::print(help ? usageText() : std::string("keru ") + KERU_VERSION + "\n");
        return Success;
    }
    if (args[0] == "--list-states") return keru::listStates({args.begin() + 1, args.end()});
    // Only --help, --version and --list-states come before a command.
    if (args[0].size() > 1 && args[0][0] == '-') return misuse("unknown option " + args[0]);
    for (const Command& command : Commands) {
        if (args[0] != command.name) continue;
        currentCommand = &command;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const std::string& arg = rest[i];
            if (arg == "--") break;
            if (takesValue(command, arg)) {
                ++i;
                continue;
            }
            if (arg == "--help" || arg == "-h") {
                keru::print(std::string("usage: keru ") + command.synopsis + "\n\n" + command.help);
                return Success;
            }
        }
        return command.run(rest);
    }
    keru::sayLine("keru: " + unknownCommand(args[0]));
    keru::sayLine("Try 'keru --help'.");
    return Misuse;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that stops early (keru dump | head) ends keru quietly, as it
    // does any program, even when keru was started with the signal ignored.
    std::signal(SIGPIPE, SIG_DFL);
    // A write past the file size limit (ulimit -f) fails with EFBIG and is
    // reported like any failed write, rather than killing keru with a half
    // written temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    holdClosedStandardFiles();
    int status = run(std::vector<std::string>(argv + 1, argv + argc));
    // Everything keru prints is buffered; what could not be written is a
    // failure, said on standard error (keru: write error: ...). For diff,
    // whose 1 means the lists differ, it is trouble (2), as an unreadable
    // file is.
    if (keru::flushAll()) return status;
    return currentCommand && currentCommand->run == keru::runDiff ? Misuse : Failure;
}
