#include "postal/data_reader.h"

#include <cstring>

#include "postal/file_io.h"

namespace havrel {
namespace {

std::int32_t readMemory(void* context, std::int64_t offset, void* buffer, std::int32_t count) {
    const auto& bytes = *static_cast<const DataBytes*>(context);
    if (offset < 0 || count <= 0 || offset >= bytes.size) return 0;
    std::int64_t available = bytes.size - offset;
    auto n = static_cast<std::int32_t>(available < count ? available : count);
    // The searches read one record at a time, 9 or 23 bytes: a plain loop
    // costs less than a call to memcpy for so few.
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::uint8_t* in = bytes.data + offset;
    for (std::int32_t k = 0; k < n; ++k) out[k] = in[k];
    return n;
}

std::int32_t readHandle(void* context, std::int64_t offset, void* buffer, std::int32_t count) {
    return readBytesAt(*static_cast<const std::int16_t*>(context), offset, buffer, count);
}

}  // namespace

DataReader memoryReader(const DataBytes& bytes) {
    return {readMemory, const_cast<DataBytes*>(&bytes)};
}

DataReader handleReader(const std::int16_t& handle) {
    return {readHandle, const_cast<std::int16_t*>(&handle)};
}

}  // namespace havrel
