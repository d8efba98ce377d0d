// keru's memory on a list of hundreds of thousands of bad lines: it lists the
// first faults and counts the rest, and keeps no more than it lists. The
// bound is several times what such a run needs (the list's text and the
// program), and a fraction of what keeping every fault's text, or every row
// of a geo list, costs; the time such a run takes is for the benchmarks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_keru.h"
#include "support/fixture.h"

namespace keru {
namespace {

// Under the address sanitizer freed memory waits in quarantine: the resident
// set is not the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif
#else
constexpr bool UnderSanitizer = false;
#endif

constexpr int BadLines = 500'000;
constexpr long MostKilobytes = 40 * 1024;

struct Peak {
    int status;
    long kilobytes;     // the child's peak resident set
    std::string err;    // its standard error
};

// Runs keru with args in dir, standard output thrown away, and gives its
// peak resident set as the kernel counted it.
Peak runMeasured(const std::vector<std::string>& args, const std::string& dir) {
    const std::string errPath = dir + "/err";
    pid_t child = ::fork();
    if (child == 0) {
        int out = ::open("/dev/null", O_WRONLY);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(KERU_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(KERU_BINARY, argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return {-1, 0, ""};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss, test::readFile(errPath)};
}

std::string repeated(const std::string& line, int times) {
    std::string text;
    text.reserve(line.size() * static_cast<std::size_t>(times));
    for (int k = 0; k < times; ++k) text += line;
    return text;
}

TEST(FaultMemory, AListOfManyBadLinesCostsNoMoreThanTheFaultsListed) {
    if (UnderSanitizer) GTEST_SKIP() << "resident memory under the sanitizer is not keru's own";
    const std::string dir = havrel::fixture::makeTempDir();
    ::alarm(120);  // a hang fails the test instead of stopping the run
    const std::string lines = std::to_string(BadLines);
    havrel::fixture::writeFile(dir + "/bad.csv", "zip,city,state\n" + repeated("x,A,NY\n", BadLines));
    // A header that names no column and records whose quoting is broken: no
    // row is read, every line is a fault of the CSV reader.
    havrel::fixture::writeFile(dir + "/quotes.csv", "zap,city,state\n" + repeated("1,\"a\"b,NY\n", BadLines));
    havrel::fixture::writeFile(dir + "/good.csv", "zip,city,state\n00501,Holtsville,NY\n");
    havrel::fixture::writeFile(dir + "/geo.csv", "zip,county,latitude,longitude\n" + repeated("x,,,\n", BadLines));
    const std::string all = std::to_string(BadLines + 1);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string last;  // the last line it says
    } cases[] = {
        {{"build", "bad.csv", "-o", "out.dat"}, 1, "keru: " + lines + " fault(s) in bad.csv; nothing written\n"},
        {{"build", "quotes.csv", "-o", "out.dat"}, 1, "keru: " + all + " fault(s) in quotes.csv; nothing written\n"},
        {{"diff", "bad.csv", "good.csv"}, 2, "keru: bad.csv cannot be compared\n"},
        {{"build", "good.csv", "--geo", "geo.csv", "-o", "out.dat"}, 1,
         "keru: " + all + " fault(s) in geo.csv; nothing written\n"},
    };
    for (const Case& c : cases) {
        const std::string shown = c.args[0] + " " + c.args[1];
        const Peak peak = runMeasured(c.args, dir);
        EXPECT_EQ(peak.status, c.status) << shown << "\n" << peak.err.substr(0, 300);
        ASSERT_GE(peak.err.size(), c.last.size()) << shown;
        EXPECT_EQ(peak.err.substr(peak.err.size() - c.last.size()), c.last) << shown;
        EXPECT_NE(peak.err.find(" more fault(s) not listed\n"), std::string::npos) << shown;
        EXPECT_LT(peak.kilobytes, MostKilobytes) << shown << ": peak resident set " << peak.kilobytes << " KB";
        EXPECT_NE(::access((dir + "/out.dat").c_str(), F_OK), 0) << shown << " wrote out.dat";
    }
    ::alarm(0);
    havrel::fixture::removeTree(dir);
}

}  // namespace
}  // namespace keru
