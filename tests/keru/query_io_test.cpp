// keru zip - and keru city - read standard input in blocks and write their
// answers in blocks, yet answer each line at once when the other end waits
// for the answer before it writes the next query.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_keru.h"
#include "sample.h"

namespace keru {
namespace {

using test::readUntil;

TEST(QueryInput, EachLineIsAnsweredBeforeTheNextIsRead) {
    std::string dir = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(dir + "/s.csv", test::SampleCsv);
    // Every ZIP code of the sample has a row; only 00501 has coordinates.
    std::string geo = "zip,county,latitude,longitude\n00501,Suffolk,40.8154,-73.0451\n";
    for (const char* zip : {"99999", "00000", "00502", "00503", "00505", "10001", "10002", "10003", "10004", "20001",
                            "81212", "81213"})
        geo += std::string(zip) + ",,,\n";
    havrel::fixture::writeFile(dir + "/g.csv", geo);
    test::Run built = test::runKeru({"build", "s.csv", "--geo", "g.csv", "-o", "s.dat"}, dir);
    ASSERT_EQ(built.status, 0) << built.err;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> exchanges;  // a line written, what must come back
    } cases[] = {
        {{"zip", "-f", "s.dat", "-"},
         {{"00501\n", "00501,HOLTSVILLE,NY\n"}, {"1\n", "keru: 1: not a five-digit ZIP code\n"},
          {"99999\n", "99999,OMEGA,AK\n"}}},
        {{"city", "-f", "s.dat", "-"}, {{"NY HOL\n", "00501,HOLTSVILLE,NY\n"}, {"CO,ca\n", "81213,CANON CITY,CO\n"}}},
        // The geographic batches hold their rows for whole blocks only when
        // reading cannot wait; from a pipe each answer comes at once.
        {{"distance", "-f", "s.dat", "-"},
         {{"00501 00501\n", "00501,00501,0.00\n"}, {"x\n", "keru: x: needs two ZIP codes\n"},
          {"00501,00501\n", "00501,00501,0.00\n"}}},
        {{"near", "-f", "s.dat", "-"}, {{"00501 1\n", "00501,0.00\n\n"}, {"00501 2\n", "00501,0.00\n\n"}}},
        {{"nearest", "-f", "s.dat", "-"}, {{"40.8,-73\n", "00501,2.59\n"}, {"40.8154,-73.0451\n", "00501,0.00\n"}}},
    };
    for (const Case& c : cases) {
        test::Talk keru = test::startKeru(c.args, dir);
        ASSERT_GT(keru.pid, 0);
        for (const auto& [line, answer] : c.exchanges) {
            ASSERT_EQ(::write(keru.in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            EXPECT_EQ(readUntil(keru.out, answer), answer) << c.args[0] << ": " << line;
        }
        ::close(keru.in);
        int status = 0;
        ASSERT_EQ(::waitpid(keru.pid, &status, 0), keru.pid);
        EXPECT_TRUE(WIFEXITED(status)) << c.args[0];
        ::close(keru.out);
    }
    havrel::fixture::removeTree(dir);
}

TEST(QueryInput, AFileCutShortWhileItIsReadEndsWithALine) {
    std::string dir = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(dir + "/s.csv", test::SampleCsv);
    ASSERT_EQ(test::runKeru({"build", "s.csv", "-o", "s.dat"}, dir).status, 0);
    test::Talk keru = test::startKeru({"zip", "-f", "s.dat", "-"}, dir);
    ASSERT_GT(keru.pid, 0);
    ASSERT_EQ(::write(keru.in, "00501\n", 6), 6);
    EXPECT_EQ(readUntil(keru.out, "\n"), "00501,HOLTSVILLE,NY\n");
    ASSERT_EQ(::truncate((dir + "/s.dat").c_str(), 0), 0);  // in place: the mapping loses its pages
    ASSERT_EQ(::write(keru.in, "99999\n", 6), 6);
    EXPECT_EQ(readUntil(keru.out, "read\n"), "keru: s.dat: the data file changed while it was read\n");
    ::close(keru.in);
    int status = 0;
    ASSERT_EQ(::waitpid(keru.pid, &status, 0), keru.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    ::close(keru.out);
    havrel::fixture::removeTree(dir);
}

}  // namespace
}  // namespace keru
