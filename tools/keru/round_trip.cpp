#include "round_trip.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "build.h"
#include "dump.h"
#include "postal/code.h"
#include "zip_list.h"

namespace keru {
namespace {

using namespace havrel;

// The record that holds a byte offset, in the words check uses.
std::string recordAt(const std::string& bytes, std::int64_t offset) {
    std::int32_t zipCount = codeValue(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    if (offset < zipRecordOffset(1)) return "the zip range count slot";
    if (offset < cityTableOffset(zipCount)) return "zip range record " + std::to_string(offset / ZipRecordBytes);
    std::int64_t j = (offset - cityTableOffset(zipCount)) / CityRecordBytes;
    if (j == 0) return "the city count slot";
    return "city record " + std::to_string(j);
}

// The dump line that a ZIP list problem names ("FILE:LINE: what").
std::string_view lineOf(std::string_view text, const std::string& problem) {
    std::size_t colon = problem.find(':');
    int line = colon == std::string::npos ? 0 : std::atoi(problem.c_str() + colon + 1);
    std::size_t start = 0;
    for (int n = 1; n < line && start != std::string_view::npos; ++n) {
        start = text.find('\n', start);
        if (start != std::string_view::npos) ++start;
    }
    if (start == std::string_view::npos || line < 1) return {};
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

void checkRoundTrip(const std::string& bytes, std::vector<std::string>& faults) {
    std::string dumped = dumpDataFile(bytes);
    std::vector<std::string> problems;
    std::vector<ZipRow> rows = readZipList("dump", dumped, problems);
    if (!problems.empty()) {
        // The row names its ZIP code first: five digits, which dump writes
        // for every range.
        std::string_view row = lineOf(dumped, problems.front());
        std::string what = problems.front().substr(problems.front().find(": ") + 2);
        faults.push_back("ZIP code " + std::string(row.substr(0, 5)) + ": its city record holds what build never writes (" +
                         what + ")");
        return;
    }
    // Bytes past the two tables are no part of the file's contents: the
    // readers never reach them, and a file may carry them.
    std::string rebuilt = dataFileBytes(makeTables(rows));
    std::size_t at = 0;
    while (at < bytes.size() && at < rebuilt.size() && bytes[at] == rebuilt[at]) ++at;
    if (at == rebuilt.size()) return;
    if (at == bytes.size()) {
        faults.push_back("the file is " + std::to_string(bytes.size()) + " bytes; build makes " +
                         std::to_string(rebuilt.size()) + " of its ZIP list");
        return;
    }
    faults.push_back(recordAt(bytes, static_cast<std::int64_t>(at)) + " (byte " + std::to_string(at) +
                     ") is not what build makes of the file's own ZIP list");
}

}  // namespace keru
