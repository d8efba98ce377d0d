// Fuzz target for keru check, dump and build: any bytes as a data file.
// check must never crash on them, and a file that check passes must dump to
// a ZIP list that build takes without a fault and turns back into the very
// same bytes, written to disk as keru build writes them: check refuses
// even bytes past the two tables, so nothing may differ.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "build.h"
#include "check.h"
#include "dump.h"
#include "files.h"
#include "scratch.h"
#include "zip_list.h"

namespace {

// keru reads no file longer than the largest the format allows (103,822
// records of each kind), so check never sees a longer one.
constexpr auto MaxInput = static_cast<std::size_t>(keru::MaxDataFileBytes);

std::string readBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(at);
}

// What keru check refuses: the lookups' rules, then what build would not
// have written.
std::vector<std::string> checkFaults(const std::string& bytes) {
    std::vector<std::string> faults = keru::checkDataFile(bytes);
    return faults.empty() ? keru::checkRebuildable(bytes) : faults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > MaxInput) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> faults = checkFaults(bytes);
    if (!faults.empty()) return 0;
    (void)keru::describeDataFile(bytes);

    std::string csv = keru::dumpDataFile(bytes);
    std::vector<std::string> problems;
    std::vector<keru::ZipRow> rows = keru::readZipList("dump.csv", csv, problems);
    if (!problems.empty()) havrel::fuzz::fail("build refuses the dump of a file that check passes", problems.front());
    if (rows.empty()) havrel::fuzz::fail("the dump of a file that check passes holds no ZIP code");

    havrel::fuzz::ScratchScope scratch;
    const std::string outputPath = havrel::fuzz::newScratchFile();
    std::string problem;
    if (!keru::writeFileAtomically(outputPath, keru::dataFileBytes(keru::makeTables(rows)), problem))
        havrel::fuzz::fail("build cannot write its output", problem);
    std::string rebuilt = readBack(outputPath);
    if (rebuilt != bytes)
        havrel::fuzz::fail("dump then build gives other bytes", firstDifference(bytes, rebuilt));
    if (!checkFaults(rebuilt).empty()) havrel::fuzz::fail("check refuses what build wrote");
    return 0;
}
