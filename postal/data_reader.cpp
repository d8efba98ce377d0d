/*
 * Supplies the two read functions a DataReader can carry, one copying from memory, one reading
 * from a handle. Each factory stores its argument's address as the context, and the function casts
 * it back to that same type, so the two must stay paired.
 */
#include "postal/data_reader.h"

#include <cstring>

#include "postal/data_format.h"
#include "postal/file_io.h"

namespace havrel {
namespace {

std::int32_t readMemory(void* context, std::int64_t offset, void* buffer, std::int32_t count) {
    const auto& bytes = *static_cast<const DataBytes*>(context);
    if (offset < 0 || count <= 0 || offset >= bytes.size) return 0;
    std::int64_t available = bytes.size - offset;
    // Of 100 bytes, a 23-byte read at offset 90 gets the 10 that are left.
    auto n = static_cast<std::int32_t>(available < count ? available : count);
    // The searches read one record at a time: copies of those sizes known
    // here cost a few moves instead of a call.
    const std::uint8_t* in = bytes.data + offset;
    switch (n) {
        case ZipRecordBytes: std::memcpy(buffer, in, ZipRecordBytes); break;
        case CityRecordBytes: std::memcpy(buffer, in, CityRecordBytes); break;
        case CodeBytes: std::memcpy(buffer, in, CodeBytes); break;
        default: std::memcpy(buffer, in, static_cast<std::size_t>(n)); break;
    }
    return n;
}

std::int32_t readHandle(void* context, std::int64_t offset, void* buffer, std::int32_t count) {
    return readBytesAt(*static_cast<const std::int16_t*>(context), offset, buffer, count);
}

}  // namespace

DataReader memoryReader(const DataBytes& bytes) {
    // Setting inMemory as well lets bytesAt skip readMemory and point straight into the bytes.
    return {readMemory, const_cast<DataBytes*>(&bytes), &bytes};
}

DataReader handleReader(const std::int16_t& handle) {
    return {readHandle, const_cast<std::int16_t*>(&handle)};
}

}  // namespace havrel
