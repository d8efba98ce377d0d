#include "postal/data_shape.h"

#include <cinttypes>
#include <cstdio>

#include "postal/data_format.h"

namespace havrel {
namespace {

std::int32_t countAt(const DataReader& reader, std::int64_t offset) {
    Code code{' ', ' ', ' '};
    readAt(reader, offset, code.data(), CodeBytes);
    return codeValue(code.data());
}

}  // namespace

bool checkDataFileShape(std::int32_t zipCount, std::int32_t cityCount, std::int64_t length, char* message,
                        std::size_t messageSize) {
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

bool readDataShape(const DataReader& reader, std::int64_t length, DataShape& shape, DataFault& fault) {
    shape.zipRecordCount = countAt(reader, 0);
    shape.cityRecordCount = countAt(reader, cityTableOffset(shape.zipRecordCount));
    return checkDataFileShape(shape.zipRecordCount, shape.cityRecordCount, length, fault.text.data(),
                              fault.text.size());
}

}  // namespace havrel
