// keru: builds, checks, dumps and queries keru.dat, the data file of havrel.
// This file is the command line: one handler per command, each with its help.
#include <cerrno>
#include <cstdio>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "build.h"
#include "check.h"
#include "cp437.h"
#include "dump.h"
#include "echo.h"
#include "files.h"
#include "output.h"
#include "query.h"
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
    {"build", "build IN.csv -o OUT.dat [--report]",
     "Makes a data file from a ZIP list: CSV with a header row naming the\n"
     "columns zip, city and state (in any order), one row per ZIP code, UTF-8.\n"
     "City names are stored in capitals. A name longer than 18 characters has\n"
     "its words abbreviated as the postal service does (NORTH N, SAINT ST,\n"
     "SPRINGS SPGS, ...) until it fits, and is cut to 18 if it still does not;\n"
     "names that become the same are one city.\n"
     "Every bad row is reported as FILE:LINE: what is wrong, and then nothing\n"
     "is written. OUT.dat is replaced whole or not at all.\n"
     "\n"
     "  -o OUT.dat  the data file to write\n"
     "  --report    list every name that was shortened, and what was written\n",
     runBuild},
    {"check", "check FILE",
     "Verifies every rule the lookups rely on: counts, file length, both tables\n"
     "in order, ranges that do not overlap, indexes that name records, ZIP codes\n"
     "up to 99999, code digits where numbers are read, no byte 13 or 26 in a\n"
     "state or name; and that build would write every byte the same from the\n"
     "list dump gives, so that dump then build gives the file back. Prints each\n"
     "fault with its record numbers on standard error and exits 1; prints one\n"
     "summary line and exits 0 when there is none.\n",
     runCheck},
    {"dump", "dump FILE",
     "Writes a valid data file back out as a ZIP list that build accepts:\n"
     "the header zip,city,state, then one row per ZIP code in ascending order.\n",
     runDump},
    {"zip", "zip [-f FILE] ZIP... | -",
     "Prints ZIP,CITY,STATE for each five-digit ZIP code, found by the form's\n"
     "own search. With - the ZIP codes are read from standard input, one a line.\n"
     "A ZIP code that is not in the file is named on standard error; the exit\n"
     "status is then 1.\n"
     "\n"
     "  -f FILE  the data file; without it, keru.dat is looked for as havrel\n"
     "           looks: current directory, PATH, beside the program, and the\n"
     "           installed data directory\n",
     runZip},
    {"city", "city [-f FILE] [--all] STATE PREFIX | -",
     "Prints the first city of STATE whose name begins with PREFIX, in file\n"
     "order, as ZIP,CITY,STATE with the city's first ZIP code; letters match\n"
     "without regard to case, and an empty PREFIX matches every city.\n"
     "With --all, every matching city instead, one ZIP,CITY,STATE row for each\n"
     "of its ZIP codes: cities in file order, each city's ZIP codes ascending.\n"
     "With - the queries are read from standard input, one a line: the state,\n"
     "a blank or a comma, then the prefix. A query that matches nothing is named\n"
     "on standard error; the exit status is then 1.\n"
     "\n"
     "  -f FILE  the data file, as for zip\n"
     "  --all    every matching city with all its ZIP codes\n",
     runCity},
};

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: keru COMMAND [ARGS]\n\n"
                      "Builds, checks, dumps and queries keru.dat, the data file of havrel.\n\n"
                      "commands:\n");
    for (const Command& command : Commands) std::fprintf(out, "  keru %s\n", command.synopsis);
    std::fprintf(out, "\n  keru COMMAND --help  more on one command\n"
                      "  keru --version       the version\n\n"
                      "Exit status: 0 success, 1 a fault found or a query that found nothing,\n"
                      "2 a command line keru does not understand.\n");
}

const Command* currentCommand = nullptr;

int misuse(const std::string& what) {
    std::fprintf(stderr, "keru: %s\n", keru::echoed(what).c_str());
    if (currentCommand)
        std::fprintf(stderr, "usage: keru %s\n", currentCommand->synopsis);
    else
        std::fprintf(stderr, "Try 'keru --help'.\n");
    return Misuse;
}

int failure(const std::string& what) {
    std::fprintf(stderr, "keru: %s\n", what.c_str());
    return Failure;
}

// The options and operands of one command, split as its flags say.
struct Parsed {
    std::vector<std::string> operands;
    std::string file;    // -f or -o
    bool flag = false;   // --report or --all
};

// Splits args; false (with the reason printed) on an unknown option or a
// missing value. valueOption and flagOption are the command's own, or null.
bool parse(const std::vector<std::string>& args, const char* valueOption, const char* flagOption, Parsed& parsed,
           int& status) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   args.end());
            break;
        }
        if (valueOption && arg == valueOption) {
            if (i + 1 == args.size()) {
                status = misuse(arg + " needs a file name");
                return false;
            }
            parsed.file = args[++i];
        } else if (flagOption && arg == flagOption) {
            parsed.flag = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            status = misuse("unknown option " + arg);
            return false;
        } else {
            parsed.operands.push_back(arg);
        }
    }
    return true;
}

int runBuild(const std::vector<std::string>& args) {
    Parsed parsed;
    int status = Success;
    if (!parse(args, "-o", "--report", parsed, status)) return status;
    if (parsed.operands.size() != 1) return misuse("build takes one ZIP list");
    if (parsed.file.empty()) return misuse("build needs -o OUT.dat");
    const std::string& input = parsed.operands[0];
    if (keru::isSameFile(input, parsed.file))
        return failure(keru::echoed(parsed.file) + " is the ZIP list itself; nothing written");

    std::string text, problem;
    if (!keru::readZipListFile(input, text, problem)) return failure(problem);
    std::vector<std::string> problems;
    std::vector<keru::ZipRow> rows = keru::readZipList(input, text, problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    if (!problems.empty())
        return failure(std::to_string(problems.size()) + " fault(s) in " + keru::echoed(input) + "; nothing written");
    if (rows.empty()) return failure(keru::echoed(input) + " holds no ZIP code; nothing written");

    keru::Tables tables = keru::makeTables(rows);
    if (!keru::writeFileAtomically(parsed.file, keru::dataFileBytes(tables), problem)) return failure(problem);
    if (parsed.flag) {
        std::size_t merged = 0;
        for (const keru::ShortenedName& name : tables.shortened) {
            std::printf("%s %s -> %s%s\n", name.state.c_str(), keru::toUtf8(name.original).c_str(),
                        keru::toUtf8(name.stored).c_str(), name.merged ? " (merged)" : "");
            merged += name.merged;
        }
        std::printf("%zu names shortened, %zu of them merged with another; %s: %zu ZIP codes, %zu zip ranges, "
                    "%zu cities\n",
                    tables.shortened.size(), merged, keru::echoed(parsed.file).c_str(), rows.size(), tables.ranges.size(),
                    tables.cities.size());
    }
    return Success;
}

// Reads a data file and prints its faults; true if it has none.
bool loadValid(const std::vector<std::string>& args, std::string& path, std::string& bytes, int& status) {
    Parsed parsed;
    if (!parse(args, nullptr, nullptr, parsed, status)) return false;
    if (parsed.operands.size() != 1) {
        status = misuse("expected one data file");
        return false;
    }
    path = parsed.operands[0];
    status = Failure;
    std::string problem;
    if (!keru::readDataFile(path, bytes, problem)) {
        failure(problem);
        return false;
    }
    std::vector<std::string> faults = keru::checkDataFile(bytes);
    if (faults.empty()) faults = keru::checkRebuildable(bytes);
    const std::string shown = keru::echoed(path);
    for (const std::string& fault : faults) std::fprintf(stderr, "%s: %s\n", shown.c_str(), fault.c_str());
    if (!faults.empty()) {
        std::fprintf(stderr, "keru: %s: %zu fault(s)\n", shown.c_str(), faults.size());
        return false;
    }
    status = Success;
    return true;
}

int runCheck(const std::vector<std::string>& args) {
    std::string path, bytes;
    int status = Success;
    if (loadValid(args, path, bytes, status))
        std::printf("%s: valid: %s\n", keru::echoed(path).c_str(), keru::describeDataFile(bytes).c_str());
    return status;
}

int runDump(const std::vector<std::string>& args) {
    std::string path, bytes;
    int status = Success;
    if (loadValid(args, path, bytes, status)) std::fputs(keru::dumpDataFile(bytes).c_str(), stdout);
    return status;
}

std::string trimmedLine(std::string_view line) {
    std::size_t first = line.find_first_not_of(" \t\r");
    std::size_t last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : std::string(line.substr(first, last - first + 1));
}

// Runs a query for each operand, or for each line of standard input for "-".
int runQueries(const Parsed& parsed, bool (*query)(const std::string& text, bool flag)) {
    if (!keru::openForQueries(parsed.file)) return Failure;
    bool allFound = true;
    for (const std::string& operand : parsed.operands) {
        if (operand != "-") {
            allFound = query(operand, parsed.flag) && allFound;
            continue;
        }
        static keru::LineReader input;
        static std::array<char, keru::MaxInputLine> line;
        std::size_t length = 0;
        bool tooLong = false;
        while (keru::nextLine(input, line, length, tooLong)) {
            std::string text = trimmedLine(std::string_view(line.data(), length));
            if (tooLong) {
                keru::put(keru::standardError(), "keru: " + keru::echoed(text) + ": a query line longer than " +
                                                     std::to_string(keru::MaxInputLine) + " bytes\n");
                allFound = false;
            } else if (!text.empty()) {
                allFound = query(text, parsed.flag) && allFound;
            }
        }
    }
    keru::closeAfterQueries();
    return allFound ? Success : Failure;
}

int runZip(const std::vector<std::string>& args) {
    Parsed parsed;
    int status = Success;
    if (!parse(args, "-f", nullptr, parsed, status)) return status;
    if (parsed.operands.empty()) return misuse("zip needs a ZIP code, or - to read them");
    return runQueries(parsed, [](const std::string& zip, bool) { return keru::queryZip(zip, keru::standardOutput()); });
}

// A line of standard input: the state, a blank or a comma, then the prefix.
bool cityLine(const std::string& line, bool all) {
    std::size_t split = line.find_first_of(" \t,");
    std::string state = line.substr(0, split);
    std::string prefix = split == std::string::npos ? std::string() : trimmedLine(line.substr(split + 1));
    return keru::queryCity(state, prefix, all, keru::standardOutput());
}

int runCity(const std::vector<std::string>& args) {
    Parsed parsed;
    int status = Success;
    if (!parse(args, "-f", "--all", parsed, status)) return status;
    if (parsed.operands.size() == 1 && parsed.operands[0] == "-") return runQueries(parsed, cityLine);
    if (parsed.operands.size() != 2) return misuse("city needs STATE and PREFIX, or - to read them");
    if (!keru::openForQueries(parsed.file)) return Failure;
    bool found = keru::queryCity(parsed.operands[0], parsed.operands[1], parsed.flag, keru::standardOutput());
    keru::closeAfterQueries();
    return found ? Success : Failure;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage(stderr);
        return Misuse;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        printUsage(stdout);
        return Success;
    }
    if (args[0] == "--version") {
        std::printf("keru %s\n", KERU_VERSION);
        return Success;
    }
    for (const Command& command : Commands) {
        if (args[0] != command.name) continue;
        currentCommand = &command;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        for (const std::string& arg : rest) {
            if (arg == "--") break;
            if (arg == "--help" || arg == "-h") {
                std::printf("usage: keru %s\n\n%s", command.synopsis, command.help);
                return Success;
            }
        }
        int status = command.run(rest);
        // The queries' rows and messages are buffered; a row that could not
        // be written is a failure.
        return keru::flushAll() ? status : Failure;
    }
    return misuse("unknown command " + args[0]);
}
