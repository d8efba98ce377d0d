/*
 * Reads a data file's two counts and proves them plausible before anyone computes offsets from
 * them. readDataShape goes in file order, since the zip range count decides where the city count
 * lies. countAt fetches each count, checkDataFileShape judges the numbers, and the first fault
 * found ends the work with its text filled in.
 */
#include "postal/data_shape.h"

#include <cinttypes>
#include <cstdio>

#include "postal/data_format.h"

namespace havrel {
namespace {

// The count at offset; false, with the fault, when the file ends before it:
// a count made of bytes it does not have would name a number it never held.
bool countAt(const DataReader& reader, std::int64_t offset, std::int64_t length, const char* what,
             std::int32_t& count, DataFault& fault) {
    Code code{};
    if (readAt(reader, offset, code.data(), CodeBytes) == CodeBytes) {
        count = codeValue(code.data());
        return true;
    }
    // With 11 zip ranges the city count lies at 9 * 12 = 108, so a file under 111 bytes is too
    // short.
    if (length >= 0 && length < offset + CodeBytes) {
        std::snprintf(fault.text.data(), fault.text.size(),
                      "file is %" PRId64 " bytes, too short to hold the %s at offset %" PRId64, length, what, offset);
    } else {
        std::snprintf(fault.text.data(), fault.text.size(), "the %s at offset %" PRId64 " cannot be read", what,
                      offset);
    }
    return false;
}

}  // namespace

bool checkDataFileShape(std::int32_t zipCount, std::int32_t cityCount, std::int64_t length, char* message,
                        std::size_t messageSize) {
    // Stray bytes can decode below zero: 125, 126, 126 gives -1 * 47 * 47 = -2209.
    if (zipCount < 1 || zipCount > CodeMaxValue) {
        std::snprintf(message, messageSize, "zip range count %" PRId32 " is outside 1 to %" PRId32, zipCount,
                      CodeMaxValue);
        return false;
    }
    if (cityCount < 1 || cityCount > CodeMaxValue) {
        std::snprintf(message, messageSize, "city count %" PRId32 " is outside 1 to %" PRId32, cityCount,
                      CodeMaxValue);
        return false;
    }
    // 4 zip ranges and 3 cities need 9 * 5 + 23 * 4 = 137 bytes; a longer file passes.
    std::int64_t needed = dataFileLength(zipCount, cityCount);
    if (length >= 0 && length < needed) {
        std::snprintf(message, messageSize,
                      "file is %" PRId64 " bytes but its counts (%" PRId32 " zip ranges, %" PRId32
                      " cities) need %" PRId64,
                      length, zipCount, cityCount, needed);
        return false;
    }
    return true;
}

// The first check passes 1 city and length -1, so it judges the zip range count alone. On false,
// shape may hold a count that was refused, so use it only on true.
bool readDataShape(const DataReader& reader, std::int64_t length, DataShape& shape, DataFault& fault) {
    shape = {};
    if (!countAt(reader, 0, length, "zip range count", shape.zipRecordCount, fault)) return false;
    // The city count's place follows from a sound zip range count only.
    if (!checkDataFileShape(shape.zipRecordCount, 1, -1, fault.text.data(), fault.text.size())) return false;
    if (!countAt(reader, cityTableOffset(shape.zipRecordCount), length, "city count", shape.cityRecordCount, fault))
        return false;
    return checkDataFileShape(shape.zipRecordCount, shape.cityRecordCount, length, fault.text.data(),
                              fault.text.size());
}

}  // namespace havrel
