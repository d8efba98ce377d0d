// How the searches get at the data file: one function that reads count bytes
// at an offset and gives how many arrived (fewer at the end of the file, 0 on
// a failure). The form passes one over a handle it opens per lookup; keru one
// over a file it has in memory.
#pragma once

#include <cstdint>

namespace havrel {

struct DataReader {
    std::int32_t (*readAt)(void* context, std::int64_t offset, void* buffer, std::int32_t count);
    void* context;
};

inline std::int32_t readAt(const DataReader& reader, std::int64_t offset, void* buffer, std::int32_t count) {
    return reader.readAt(reader.context, offset, buffer, count);
}

// A file's bytes in memory, mapped or read whole.
struct DataBytes {
    const std::uint8_t* data;
    std::int64_t size;
};

// Reads from bytes, which must outlive the reader.
DataReader memoryReader(const DataBytes& bytes);

// Reads with one positioned read per call from the open handle, which must
// outlive the reader; a handle below 0 reads nothing.
DataReader handleReader(const std::int16_t& handle);

}  // namespace havrel
