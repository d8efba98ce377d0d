// Fuzz target for keru check, dump and build: any bytes as a data file.
// check must never crash on them, and a file that check passes must dump to
// a ZIP list that build takes without a fault and turns back into the very
// same bytes, written to disk as keru build writes them. Bytes past the two
// tables, which check allows and the readers never reach, are the one part
// the round trip drops.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "build.h"
#include "check.h"
#include "dump.h"
#include "scratch.h"
#include "zip_list.h"

namespace {

// The largest data file the format allows: 103,822 records of each kind.
// Until keru bounds what it reads (issue 11 fault 7) a longer input only
// measures memory, so it is not tried.
constexpr std::size_t MaxInput = 3322336;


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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > MaxInput) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> faults = keru::checkDataFile(bytes);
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
    // The counts are in the prefix, so a matching prefix ends where the tables do.
    if (rebuilt.size() > bytes.size() || rebuilt != bytes.substr(0, rebuilt.size()))
        havrel::fuzz::fail("dump then build gives other bytes", firstDifference(bytes, rebuilt));
    if (!keru::checkDataFile(rebuilt).empty()) havrel::fuzz::fail("check refuses what build wrote");
    return 0;
}
