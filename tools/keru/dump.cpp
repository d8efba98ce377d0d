/*
 * Walks the ZIP records of a data file in order, follows each one's city index to its city record
 * and writes a row for every code from range start to range end. No offset is checked here, so the
 * bytes must have passed checkDataFile first.
 */
#include "dump.h"

#include <cstdint>
#include <cstdio>

#include "cp437.h"
#include "csv.h"
#include "postal/data_format.h"

namespace keru {

using namespace havrel;

std::string csvRow(std::int32_t zip, const char* cityRecord) {
    std::string name(cityRecord + CityStateBytes, CityNameBytes);
    // A name of spaces alone gives npos, and npos + 1 is 0, so the whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(zip));
    return std::string(digits) + "," + csvField(toUtf8(name)) + "," +
           csvField(toUtf8(std::string(cityRecord, CityStateBytes)));
}

std::string dumpDataFile(const std::string& bytes) {
    auto code = [&](std::int64_t offset) {
        return codeValue(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
    };
    std::int32_t zipCount = code(0);
    std::string out = "zip,city,state\n";
    for (std::int32_t i = 1; i <= zipCount; ++i) {
        std::int64_t offset = zipRecordOffset(i);
        const char* city = bytes.data() + cityRecordOffset(zipCount, code(offset + ZipCityIndexOffset));
        for (std::int32_t zip = code(offset + ZipRangeStartOffset); zip <= code(offset + ZipRangeEndOffset); ++zip)
            out += csvRow(zip, city) + "\n";
    }
    return out;
}

}  // namespace keru
