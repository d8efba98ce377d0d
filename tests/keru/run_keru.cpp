#include "run_keru.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/fixture.h"

namespace keru::test {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

}  // namespace

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

Run runKeru(const std::vector<std::string>& args, const std::string& dir, const std::string& input) {
    std::string io = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(io + "/in", input);
    std::string command = "cd " + quoted(dir) + " && " + quoted(KERU_BINARY);
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " <" + quoted(io + "/in") + " >" + quoted(io + "/out") + " 2>" + quoted(io + "/err");
    int status = std::system(command.c_str());
    Run run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(io + "/out"), readFile(io + "/err")};
    havrel::fixture::removeTree(io);
    return run;
}

}  // namespace keru::test
