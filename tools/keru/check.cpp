/*
 * Walks the bytes of a data file from front to back and collects a line of text for each fault
 * found. The two counts come first, because the place of the city table, the length needed and the
 * bounds of the indexes all follow from them; an unusable count or a short file ends the walk at
 * once. The table checks then read at computed offsets with no bounds test of their own, and carry
 * on after a fault so that one run reports as many as it can. The round trip comes last, on a file
 * with no fault so far.
 */
#include "check.h"

#include <cstdint>
#include <cstdio>

#include "postal/code.h"
#include "round_trip.h"

namespace keru {
namespace {

using namespace havrel;

// Pads to five digits, so that 501 reads as 00501.
std::string zipText(std::int32_t zip) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", static_cast<int>(zip));
    return text;
}

// Does not test offset against the size: callers must have shown that the file reaches past the
// bytes they read.
const std::uint8_t* at(const std::string& bytes, std::int64_t offset) {
    return reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset;
}

// The three bytes at offset as a number, or -1 with a line added to faults
// when one of them is no code digit.
std::int32_t readCode(const std::string& bytes, std::int64_t offset, const std::string& what,
                      std::vector<std::string>& faults) {
    const std::uint8_t* code = at(bytes, offset);
    // Stops at the first bad byte, so a code adds at most one fault however many of its bytes are
    // wrong.
    for (int k = 0; k < CodeBytes; ++k) {
        if (code[k] < CodeDigitOffset || code[k] >= CodeDigitOffset + CodeBase) {
            faults.push_back(what + ": byte " + std::to_string(code[k]) + " at offset " +
                             std::to_string(offset + k) + " is not a code digit (126 to 172)");
            return -1;
        }
    }
    // Three digits of base 47 reach 103822, so a readable code can still lie above the highest ZIP
    // code or the last record; callers test that themselves.
    return codeValue(code);
}

// Reads a count and checks it against the format's limits; -1 if unusable.
std::int32_t readCount(const std::string& bytes, std::int64_t offset, const std::string& what,
                       std::vector<std::string>& faults) {
    // Has to come before readCode, which reads its bytes without looking at the length.
    if (static_cast<std::int64_t>(bytes.size()) < offset + CodeBytes) {
        faults.push_back("file is " + std::to_string(bytes.size()) + " bytes, too short to hold the " + what +
                         " at offset " + std::to_string(offset));
        return -1;
    }
    std::int32_t count = readCode(bytes, offset, what, faults);
    if (count == 0) faults.push_back(what + " is 0; the file needs at least one record");
    // Zero and unreadable both end as -1, each with its fault already added, so the caller only
    // has to stop.
    return count > 0 ? count : -1;
}

struct Range {
    std::int32_t start, end;  // -1 when unreadable
};

void checkZipTable(const std::string& bytes, std::int32_t zipCount, std::int32_t cityCount,
                   std::vector<std::string>& faults) {
    // A start of -1 means there is nothing to compare with, which lets the first record skip the
    // order test.
    Range previous{-1, -1};
    for (std::int32_t i = 1; i <= zipCount; ++i) {
        std::string name = "zip range record " + std::to_string(i);
        std::int64_t offset = zipRecordOffset(i);
        Range range{readCode(bytes, offset + ZipRangeStartOffset, name + " start", faults),
                    readCode(bytes, offset + ZipRangeEndOffset, name + " end", faults)};
        std::int32_t city = readCode(bytes, offset + ZipCityIndexOffset, name + " city index", faults);
        // An unreadable index is -1 and passes both tests, so the fault readCode added is not
        // followed by a second one.
        if (city == 0 || city > cityCount)
            faults.push_back(name + ": city index " + std::to_string(city) + " names no city record (1 to " +
                             std::to_string(cityCount) + ")");
        for (std::int32_t zip : {range.start, range.end})
            if (zip > MaxZipCode) faults.push_back(name + ": " + std::to_string(zip) + " is not a ZIP code (above 99999)");
        if (range.start >= 0 && range.end >= 0 && range.start > range.end)
            faults.push_back(name + ": start " + zipText(range.start) + " is above its end " + zipText(range.end));
        // Compares neighbours only. After 10001-10010, a start of 10001 or less is out of order,
        // 10005 is an overlap and 10011 is fine. An unreadable previous end still allows the order
        // test but not the overlap test.
        if (range.start >= 0 && previous.start >= 0) {
            std::string pair = "zip range records " + std::to_string(i - 1) + " and " + std::to_string(i);
            if (range.start <= previous.start)
                faults.push_back(pair + " are out of order: " + zipText(previous.start) + " then " +
                                 zipText(range.start));
            else if (previous.end >= 0 && range.start <= previous.end)
                faults.push_back(pair + " overlap: " + zipText(previous.start) + "-" + zipText(previous.end) +
                                 " and " + zipText(range.start) + "-" + zipText(range.end));
        }
        // Done even when this range is unreadable: the next record is then not compared at all,
        // rather than compared with a record that is not its neighbour.
        previous = range;
    }
}

void checkCityTable(const std::string& bytes, std::int32_t zipCount, std::int32_t cityCount,
                    std::vector<std::string>& faults) {
    for (std::int32_t j = 1; j <= cityCount; ++j) {
        std::string name = "city record " + std::to_string(j);
        std::int64_t offset = cityRecordOffset(zipCount, j);
        // A reader in text mode would take 13 for a line end and 26 for the file's end.
        for (std::int32_t k = 0; k < CityKeyBytes; ++k) {
            std::uint8_t byte = *at(bytes, offset + k);
            if (byte == 13 || byte == 26)
                faults.push_back(name + ": byte " + std::to_string(byte) + " at place " + std::to_string(k) +
                                 " of its state and name");
        }
        std::int32_t zipIndex = readCode(bytes, offset + CityZipIndexOffset, name + " zip index", faults);
        if (zipIndex == 0 || zipIndex > zipCount)
            faults.push_back(name + ": zip index " + std::to_string(zipIndex) + " names no zip range record (1 to " +
                             std::to_string(zipCount) + ")");
        // The record before lies exactly CityRecordBytes lower, so j must be at least 2; for the
        // first record that offset would fall outside the table.
        if (j > 1) {
            // State and name are compared as one key of CityKeyBytes. Equal keys are a fault too,
            // so the table must rise strictly.
            int order = compareNoCase(at(bytes, offset - CityRecordBytes), at(bytes, offset), CityKeyBytes);
            std::string pair = "city records " + std::to_string(j - 1) + " and " + std::to_string(j);
            if (order == 0) faults.push_back(pair + " have the same state and name");
            if (order > 0) faults.push_back(pair + " are out of order");
        }
    }
}

}  // namespace

std::vector<std::string> checkDataFile(const std::string& bytes) {
    std::vector<std::string> faults;
    std::int32_t zipCount = readCount(bytes, 0, "zip range count", faults);
    if (zipCount < 0) return faults;
    // The city count sits behind the ZIP table, so it can only be found once the ZIP count is
    // known to be usable.
    std::int32_t cityCount = readCount(bytes, cityTableOffset(zipCount), "city count", faults);
    if (cityCount < 0) return faults;
    std::int64_t needed = dataFileLength(zipCount, cityCount);
    // Guards each read of the two table checks below. Only a file that is too short fails here;
    // extra bytes at the end do not.
    if (static_cast<std::int64_t>(bytes.size()) < needed) {
        faults.push_back("file is " + std::to_string(bytes.size()) + " bytes but its counts (" +
                         std::to_string(zipCount) + " zip ranges, " + std::to_string(cityCount) + " cities) need " +
                         std::to_string(needed));
        return faults;
    }
    checkZipTable(bytes, zipCount, cityCount, faults);
    checkCityTable(bytes, zipCount, cityCount, faults);
    if (faults.empty()) checkRoundTrip(bytes, faults);
    return faults;
}

std::string describeDataFile(const std::string& bytes) {
    // Decodes with no checks at all, so the bytes must have passed checkDataFile first.
    std::int32_t zipCount = codeValue(at(bytes, 0));
    std::int32_t cityCount = codeValue(at(bytes, cityTableOffset(zipCount)));
    std::int64_t zipCodes = 0;
    // Both ends belong to the range, hence the 1 added: 00501 to 00544 holds 44 codes. As valid
    // ranges do not overlap, no ZIP code is counted twice.
    for (std::int32_t i = 1; i <= zipCount; ++i)
        zipCodes += codeValue(at(bytes, zipRecordOffset(i) + ZipRangeEndOffset)) -
                    codeValue(at(bytes, zipRecordOffset(i) + ZipRangeStartOffset)) + 1;
    return std::to_string(zipCount) + " zip ranges holding " + std::to_string(zipCodes) + " ZIP codes, " +
           std::to_string(cityCount) + " cities";
}

}  // namespace keru
