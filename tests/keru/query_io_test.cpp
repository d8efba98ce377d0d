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

// A directory holding s.dat and s.geo built from the sample: every ZIP code
// of the sample has a row in the geo list, and only 00501 has coordinates.
std::string builtSample() {
    std::string dir = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(dir + "/s.csv", test::SampleCsv);
    std::string geo = "zip,county,latitude,longitude\n00501,Suffolk,40.8154,-73.0451\n";
    for (const char* zip : {"99999", "00000", "00502", "00503", "00505", "10001", "10002", "10003", "10004", "20001",
                            "81212", "81213"})
        geo += std::string(zip) + ",,,\n";
    havrel::fixture::writeFile(dir + "/g.csv", geo);
    test::Run built = test::runKeru({"build", "s.csv", "--geo", "g.csv", "-o", "s.dat"}, dir);
    EXPECT_EQ(built.status, 0) << built.err;
    return dir;
}

TEST(QueryInput, EachLineIsAnsweredBeforeTheNextIsRead) {
    std::string dir = builtSample();
    ASSERT_FALSE(::testing::Test::HasFailure());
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

// A list saved by an editor or a spreadsheet may begin with a UTF-8 byte
// order mark, which build skips in a ZIP list; at the start of a batch it is
// no part of the first query either, whether it comes in one read or byte by
// byte. Anywhere else it is a byte of its line, and a byte that only begins
// one is kept.
TEST(QueryInput, AByteOrderMarkBeforeTheFirstQueryIsNoPartOfIt) {
    std::string dir = builtSample();
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::vector<std::string> args;
        std::string input, out, err;
        int status;
    } cases[] = {
        {{"zip", "-"}, bom + "00501\r\n99999\r\n", "00501,HOLTSVILLE,NY\n99999,OMEGA,AK\n", "", 0},
        {{"zip", "--keep-misses", "-"}, bom, "", "", 0},
        {{"city", "-"}, bom + "NY,HOL\n", "00501,HOLTSVILLE,NY\n", "", 0},
        {{"distance", "-"}, bom + "00501 00501\n", "00501,00501,0.00\n", "", 0},
        {{"near", "-"}, bom + "00501 1\n", "00501,0.00\n\n", "", 0},
        {{"nearest", "-"}, bom + "40.8154,-73.0451\n", "00501,0.00\n", "", 0},
        // Only the first: a second mark, or one on a later line, is the query's.
        {{"zip", "-"}, bom + bom + "00501\n", "", "keru: \xEF\xBB\xBF" "00501: not a five-digit ZIP code\n", 1},
        {{"zip", "-"}, "00501\n" + bom + "99999\n", "00501,HOLTSVILLE,NY\n",
         "keru: \xEF\xBB\xBF" "99999: not a five-digit ZIP code\n", 1},
        {{"zip", "-"}, "\xEF\xBB", "", "keru: \\xef\\xbb: not a five-digit ZIP code\n", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"-f", "s.dat"});
        test::Run run = test::runKeru(args, dir, c.input);
        EXPECT_EQ(run.out, c.out) << c.args[0] << ": " << c.input;
        EXPECT_EQ(run.err, c.err) << c.args[0] << ": " << c.input;
        EXPECT_EQ(run.status, c.status) << c.args[0] << ": " << c.input;
    }
    // The mark a byte at a time, as a slow pipe may bring it; then a first
    // byte of one followed by no more of it.
    for (const auto& [pieces, answer] :
         {std::pair<std::vector<std::string>, std::string>{{"\xEF", "\xBB", "\xBF", "00501\n"}, "00501,HOLTSVILLE,NY\n"},
          {{"\xEF", "9\n"}, "keru: \\xef9: not a five-digit ZIP code\n"}}) {
        test::Talk keru = test::startKeru({"zip", "-f", "s.dat", "-"}, dir);
        ASSERT_GT(keru.pid, 0);
        for (const std::string& piece : pieces) {
            ASSERT_EQ(::write(keru.in, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
            ::usleep(50000);
        }
        EXPECT_EQ(readUntil(keru.out, "\n"), answer);
        ::close(keru.in);
        int status = 0;
        ASSERT_EQ(::waitpid(keru.pid, &status, 0), keru.pid);
        ::close(keru.out);
    }
    havrel::fixture::removeTree(dir);
}

}  // namespace
}  // namespace keru
