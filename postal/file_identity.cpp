/*
 * Turns a stat result into a value that can be compared field by field; readFileIdentity makes the
 * fstat itself and leaves the conversion to identityOf.
 */
#include "postal/file_identity.h"

#include <sys/stat.h>

namespace havrel {

FileIdentity identityOf(const struct stat& info) {
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.length = info.st_size;
    identity.modifiedSeconds = info.st_mtim.tv_sec;
    identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
    identity.changedSeconds = info.st_ctim.tv_sec;
    identity.changedNanoseconds = info.st_ctim.tv_nsec;
    return identity;
}

bool readFileIdentity(std::int16_t handle, FileIdentity& identity) {
    struct stat info {};
    // The result goes into the local info first, so identity is written only after success.
    if (handle < 0 || ::fstat(handle, &info) != 0) return false;
    identity = identityOf(info);
    return true;
}

}  // namespace havrel
