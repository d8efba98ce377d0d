// What tells one file from another, and one version of a file from the next:
// its device and inode, its length and its modification and change times,
// as one fstat of an open handle gives them. A file replaced by a rename has
// another inode (or, should the inode be reused, other times); a file
// rewritten in place has other times or another length.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace havrel {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t length = -1;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity that a stat of the file gives.
FileIdentity identityOf(const struct stat& info);

// The identity of the file open on handle; false (and identity as it was)
// when it cannot be told.
bool readFileIdentity(std::int16_t handle, FileIdentity& identity);

}  // namespace havrel
