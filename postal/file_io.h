// The file operations the data readers use: open read-only, read at an
// offset (one positioned read, no seek), close. Handles are small integers,
// -1 after a failed open.
// Files are read as they are: this platform has no text mode, and a valid
// data file holds no byte that a text mode would change.
#pragma once

#include <cstdint>

#include "postal/file_identity.h"

namespace havrel {

// Opens path read-only if it is a regular file, and never waits doing so: a
// FIFO, a device or a directory is opened without blocking, seen by fstat
// and closed again (a FIFO without a writer would otherwise hang the open,
// and its reads). Gives the descriptor, or -1 with errno set; notRegular
// tells a file that opened but is not a regular file. Both programs open
// their data file through this and nothing else.
// When identity is given, it is filled from that same fstat, so a caller
// that checks which file it opened needs no second one.
int openRegularFile(const char* path, bool& notRegular, FileIdentity* identity = nullptr);

// openRegularFile as a small handle, -1 for every failure.
std::int16_t openReadOnly(const char* path, FileIdentity* identity = nullptr);
// Reads up to count bytes at offset with one positioned read (more only when
// the system delivers fewer bytes than asked before the end); the position
// of the handle is left alone. Gives how many arrived; bytes of the buffer
// past those keep what they held.
std::int32_t readBytesAt(std::int16_t handle, std::int64_t offset, void* buffer, std::int32_t count);
void closeFile(std::int16_t handle);
// The file's length in bytes, or -1 when it cannot be told.
std::int64_t fileLength(std::int16_t handle);

}  // namespace havrel
