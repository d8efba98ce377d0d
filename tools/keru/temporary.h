// The temporary file a data file is written to before it is renamed into
// place: named so that a leftover is recognisable, ".OUT.keru-tmp.XXXXXX"
// beside OUT, removed when keru is stopped by SIGINT, SIGTERM or SIGHUP, and
// removed by the next build of the same output when a kill -9 or a crash
// left it behind.
#pragma once

#include <string>

namespace keru {

// ".NAME.keru-tmp." in the directory of path, NAME being path's last part,
// cut to its first 238 bytes where it is longer, so that the whole is a
// file name of at most 255 bytes.
std::string temporaryPrefix(const std::string& path);

// Removes every leftover temporary file of path: a regular file named by
// temporaryPrefix and six more characters that no running keru holds (each
// holds a lock on its own while it writes). Gives how many went.
int removeLeftovers(const std::string& path);

// Creates the temporary file for path, locked and registered for removal on
// SIGINT, SIGTERM and SIGHUP; gives the descriptor and its name, or -1 with
// the reason in problem. At most two at a time, one for each output of a
// build.
int createTemporary(const std::string& path, std::string& temporary, std::string& problem);

// The temporary file has been renamed or removed: a signal no longer removes
// it, and once none is held the handlers are those from before.
void releaseTemporary(const std::string& temporary);

}  // namespace keru
