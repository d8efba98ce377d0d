// Fuzz target for the CSV reader and keru build: any bytes as a ZIP list.
// Reading never crashes; a list read without a fault builds into a data
// file that check passes, whose dump reads back as the same rows. The run's
// timeout (-timeout) is the time bound: an input that makes reading or
// building slow is a finding. No length is refused here: keru refuses a
// field longer than MaxCsvField itself, and libFuzzer's -max_len bounds the
// rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "build.h"
#include "check.h"
#include "csv.h"
#include "dump.h"
#include "names.h"
#include "scratch.h"
#include "zip_list.h"

namespace {

bool sameRows(const std::vector<keru::ZipRow>& a, const std::vector<keru::ZipRow>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].zip != b[i].zip || a[i].state != b[i].state || keru::shortenName(a[i].city) != b[i].city) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // The plain reader, and a field written back and read again.
    std::vector<keru::CsvProblem> csvProblems;
    std::vector<keru::CsvRecord> records = keru::readCsv(text, csvProblems);
    for (const keru::CsvRecord& record : records) {
        if (record.fields.empty()) continue;
        // After another field: a byte order mark is skipped only at the
        // very start of a text.
        std::string line = "x," + keru::csvField(record.fields[0]) + "\n";
        std::vector<keru::CsvProblem> again;
        std::vector<keru::CsvRecord> back = keru::readCsv(line, again);
        if (!again.empty() || back.size() != 1 || back[0].fields.size() != 2 || back[0].fields[1] != record.fields[0])
            havrel::fuzz::fail("a CSV field written out does not read back", record.fields[0]);
    }

    std::vector<std::string> problems;
    std::vector<keru::ZipRow> rows = keru::readZipList("in.csv", text, problems);
    if (!problems.empty() || rows.empty()) return 0;
    std::string bytes = keru::dataFileBytes(keru::makeTables(rows));
    std::vector<std::string> faults = keru::checkDataFile(bytes);
    if (faults.empty()) faults = keru::checkRebuildable(bytes);
    if (!faults.empty()) havrel::fuzz::fail("check refuses what build made", faults.front());

    std::vector<std::string> again;
    std::vector<keru::ZipRow> dumped = keru::readZipList("dump.csv", keru::dumpDataFile(bytes), again);
    if (!again.empty()) havrel::fuzz::fail("build refuses its own dump", again.front());
    if (!sameRows(rows, dumped)) havrel::fuzz::fail("the dump does not give back the rows built");
    return 0;
}
