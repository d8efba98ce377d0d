/*
 * Starts the keru program as a separate process in a chosen directory, in one of two ways. The
 * first goes through the shell with files for input and output, waits for the end and hands back
 * status and text. The second forks with two pipes and returns at once, so the caller must write,
 * read, close both descriptors and reap the child.
 */
#include "run_keru.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/fixture.h"

namespace keru::test {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

Run run(const std::vector<std::string>& args, const std::string& dir, const std::string& input, bool together) {
    std::string io = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(io + "/in", input);
    std::string command = "cd " + quoted(dir) + " && " + quoted(KERU_BINARY);
    for (const std::string& arg : args) command += " " + quoted(arg);
    // 2>&1 has to come after the > redirection, because it copies whatever descriptor 1 is at that
    // moment.
    command += " <" + quoted(io + "/in") + " >" + quoted(io + "/out") + (together ? " 2>&1" : " 2>" + quoted(io + "/err"));
    int status = std::system(command.c_str());
    // The status is -1 when the shell did not exit normally. The files must be read before
    // removeTree deletes them.
    Run done{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(io + "/out"), together ? "" : readFile(io + "/err")};
    havrel::fixture::removeTree(io);
    return done;
}

}  // namespace

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

Run runKeru(const std::vector<std::string>& args, const std::string& dir, const std::string& input) {
    return run(args, dir, input, false);
}

Run runKeruTogether(const std::vector<std::string>& args, const std::string& dir, const std::string& input) {
    return run(args, dir, input, true);
}

Talk startKeru(const std::vector<std::string>& args, const std::string& dir) {
    int in[2], out[2];
    if (::pipe(in) != 0) return {};
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {};
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(in[1]);
        ::close(out[0]);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(KERU_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(KERU_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // When fork fails the child's ends are already closed above, which leaves these two.
    if (child < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return {};
    }
    return {child, in[1], out[0]};
}

std::string readUntil(int fd, const std::string& text) {
    std::string got;
    // Searching all of got, not just the newest block, finds a text split between two reads.
    while (got.find(text) == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) break;
        char block[256];
        ssize_t n = ::read(fd, block, sizeof block);
        if (n <= 0) break;
        got.append(block, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace keru::test
