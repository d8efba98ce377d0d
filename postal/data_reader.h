// How the searches get at the data file: one function that reads count bytes
// at an offset and gives how many arrived (fewer at the end of the file, 0 on
// a failure). The form passes one over a handle it opens per lookup; keru one
// over a file it has in memory.
#pragma once

#include <cstdint>

namespace havrel {

// A file's bytes in memory, mapped or read whole.
struct DataBytes {
    const std::uint8_t* data;
    std::int64_t size;
};

struct DataReader {
    std::int32_t (*readAt)(void* context, std::int64_t offset, void* buffer, std::int32_t count);
    void* context;
    // The whole file when the reader has it in memory: the searches then
    // look at each probed record where it lies instead of copying it out
    // through readAt (which, for a batch of queries, was most of the cost of
    // a probe). Null for a reader that reads from a handle.
    const DataBytes* inMemory = nullptr;
};

inline std::int32_t readAt(const DataReader& reader, std::int64_t offset, void* buffer, std::int32_t count) {
    return reader.readAt(reader.context, offset, buffer, count);
}

// The count bytes at offset: in place in a reader's memory, or read into
// buffer (which holds count bytes); null when fewer than count arrive.
inline const std::uint8_t* bytesAt(const DataReader& reader, std::int64_t offset, std::uint8_t* buffer,
                                   std::int32_t count) {
    if (const DataBytes* memory = reader.inMemory) {
        if (offset < 0 || count < 0 || offset > memory->size || memory->size - offset < count) return nullptr;
        return memory->data + offset;
    }
    return readAt(reader, offset, buffer, count) == count ? buffer : nullptr;
}

// Reads from bytes, which must outlive the reader.
DataReader memoryReader(const DataBytes& bytes);

// Reads with one positioned read per call from the open handle, which must
// outlive the reader; a handle below 0 reads nothing.
DataReader handleReader(const std::int16_t& handle);

}  // namespace havrel
