/*
 * Compares two ZIP lists, each given as a data file or as CSV, and prints what was added, removed
 * or moved. The first byte of a file decides how it is read, and both ways end in the same rows:
 * ascending ZIP codes, with city names in UTF-8 as a data file would store them. That common form
 * lets compareLists walk the two lists side by side in a single pass. The result tells apart equal
 * lists, differing lists and input that could not be compared.
 */
#include "diff.h"

#include "files.h"

#include <cerrno>
#include <cstring>

#include "check.h"
#include "csv.h"
#include "cp437.h"
#include "dump.h"
#include "echo.h"
#include "faults.h"
#include "files.h"
#include "messages.h"
#include "names.h"
#include "postal/code.h"
#include "zip_list.h"

namespace keru {
namespace {

// The same three values as the exit statuses of the usual diff command.
constexpr int Same = 0;
constexpr int Different = 1;
constexpr int Trouble = 2;

bool readBytes(const std::string& path, std::string& bytes, Faults& faults) {
    // Bounded, and a FIFO or device is read as a stream, as build reads a list.
    std::string problem;
    if (readZipListFile(path, bytes, problem)) return true;
    faults.add(0, "keru: " + problem);
    return false;
}

// A data file begins with its ZIP count in code digits; a CSV list with a
// header row, which in UTF-8 cannot begin with a byte of that range.
bool looksLikeDataFile(const std::string& bytes) {
    // An empty file is taken for a CSV list, so readZipList gets to judge it.
    if (bytes.empty()) return false;
    auto first = static_cast<std::uint8_t>(bytes[0]);
    return first >= havrel::CodeDigitOffset && first < havrel::CodeDigitOffset + havrel::CodeBase;
}

std::string rowText(const ListedZip& row) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(row.zip));
    return std::string(digits) + "," + csvField(row.city) + "," + csvField(row.state);
}

}  // namespace

// faults must be empty on entry: the CSV branch takes any fault in it as its own failure. rows is
// cleared first and filled only once the input has passed its checks.
bool readListedZips(const std::string& path, std::vector<ListedZip>& rows, Faults& faults) {
    rows.clear();
    std::string bytes;
    if (!readBytes(path, bytes, faults)) return false;
    if (looksLikeDataFile(bytes)) {
        // The faults of a data file, at most a few for each of its records,
        // in the order check finds them.
        std::vector<std::string> found = checkDataFile(bytes);
        for (const std::string& fault : found) faults.add(0, echoed(path) + ": " + fault);
        if (!found.empty()) return false;
        // The dump is the file's rows in ZIP order, names as stored; a valid
        // file has no ZIP code twice.
        std::vector<CsvProblem> csvProblems;
        std::vector<CsvRecord> records = readCsv(dumpDataFile(bytes), csvProblems);
        // Starts at 1 to pass over the header row of the dump.
        for (std::size_t r = 1; r < records.size(); ++r) {
            const std::vector<std::string>& f = records[r].fields;
            rows.push_back({std::stoi(f.at(0)), f.at(1), f.at(2)});
        }
        return true;
    }
    std::vector<ZipRow> zipRows = readZipList(path, bytes, faults);
    if (!faults.empty()) return false;
    rows.reserve(zipRows.size());
    // Names are shortened as for a data file, then brought back to UTF-8. Without this, a list
    // compared with the data file built from it would show each shortened name as moved.
    for (const ZipRow& row : zipRows) rows.push_back({row.zip, toUtf8(shortenName(row.city)), row.state});
    return true;
}

// Both lists must be in ascending ZIP order without repeats. With 00501 and 00544 before, and
// 00501 and 01001 after, the first pair matches, 00544 is below 01001 and so removed, and 01001 is
// left over and so added.
ListDifference compareLists(const std::vector<ListedZip>& before, const std::vector<ListedZip>& after) {
    ListDifference difference;
    std::size_t b = 0, a = 0;
    while (b < before.size() || a < after.size()) {
        // The order of these tests keeps the indexes in range: after[a] is read only when a is
        // inside, and if after has run out, the loop condition means before has not.
        if (a == after.size() || (b < before.size() && before[b].zip < after[a].zip)) {
            difference.changes.push_back({ZipChange::Removed, before[b++], {}});
            ++difference.removed;
        } else if (b == before.size() || after[a].zip < before[b].zip) {
            difference.changes.push_back({ZipChange::Added, {}, after[a++]});
            ++difference.added;
        } else {
            // Both lists hold this ZIP code here, so only city and state are left to compare, byte
            // for byte.
            if (before[b].city != after[a].city || before[b].state != after[a].state) {
                difference.changes.push_back({ZipChange::Moved, before[b], after[a]});
                ++difference.moved;
            } else {
                ++difference.same;
            }
            ++b;
            ++a;
        }
    }
    return difference;
}

std::string changeLine(const ZipChange& change) {
    switch (change.kind) {
        case ZipChange::Added:
            return "added " + rowText(change.after);
        case ZipChange::Removed:
            return "removed " + rowText(change.before);
        case ZipChange::Moved:
            // Leaves the switch for the return below, which names the ZIP code once, as in "moved
            // 10001,NEW YORK,NY -> BROOKLYN,NY".
            break;
    }
    return "moved " + rowText(change.before) + " -> " + csvField(change.after.city) + "," +
           csvField(change.after.state);
}

int runDiff(const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            // Everything after "--" is an operand, so a file whose name begins with a dash can be
            // given.
            operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        // A lone "-" is no option and falls through to the operands.
        if (args[i].size() > 1 && args[i][0] == '-') {
            sayLine("keru: unknown option " + echoed(args[i]) + "\nusage: keru diff OLD NEW");
            return Trouble;
        }
        operands.push_back(args[i]);
    }
    if (operands.size() != 2) {
        sayLine("keru: diff takes two files, OLD and NEW\nusage: keru diff OLD NEW");
        return Trouble;
    }
    std::vector<ListedZip> lists[2];
    bool readable = true;
    // Goes on to the second file when the first one fails, so that one run reports the faults of
    // both.
    for (int k = 0; k < 2; ++k) {
        // Made anew for each file; otherwise the faults of the first would make a good second list
        // fail.
        Faults faults;
        if (readListedZips(operands[k], lists[k], faults)) continue;
        sayFaults(faults, operands[k]);
        sayLine("keru: " + echoed(operands[k]) + " cannot be compared");
        readable = false;
    }
    if (!readable) return Trouble;

    ListDifference difference = compareLists(lists[0], lists[1]);
    for (const ZipChange& change : difference.changes) print(changeLine(change) + "\n");
    print(std::to_string(difference.added) + " added, " + std::to_string(difference.removed) + " removed, " +
          std::to_string(difference.moved) + " moved, " + std::to_string(difference.same) + " the same\n");
    // ZIP codes that stayed the same are counted but leave no change, so an empty list of changes
    // means equal lists.
    return difference.changes.empty() ? Same : Different;
}

}  // namespace keru
