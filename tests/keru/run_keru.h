// Runs the keru binary as a user would, capturing what it writes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace keru::test {

struct Run {
    int status;
    std::string out;
    std::string err;
};

// Runs keru with args in directory dir, input on its standard input.
Run runKeru(const std::vector<std::string>& args, const std::string& dir, const std::string& input = "");
// The same with standard error the same file as standard output (2>&1):
// everything in out, in the order it was written.
Run runKeruTogether(const std::vector<std::string>& args, const std::string& dir, const std::string& input = "");

std::string readFile(const std::string& path);

// keru started with args in directory dir, talked with as a person at a
// pipe would: the test writes its standard input to in and reads its
// standard output and error, one pipe so that messages keep their place
// among the rows, from out. in and out are the test's ends, to close.
struct Talk {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
};
Talk startKeru(const std::vector<std::string>& args, const std::string& dir);

// Reads from fd until text has arrived, the other end closes or 10 seconds
// pass: for a keru whose answers are awaited one by one.
std::string readUntil(int fd, const std::string& text);

}  // namespace keru::test
