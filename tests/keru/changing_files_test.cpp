// Files that change while keru has them mapped. The grid of keru.geo is
// checked when the file is opened; a file rewritten in place afterwards
// (same inode, same length) shows its new bytes through the mapping, so a
// query must not trust the grid to stay as it was checked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "geo_file.h"
#include "run_keru.h"
#include "support/fixture.h"

namespace keru::geo {
namespace {

using test::readUntil;

// Writes value over the first point of cell c of the keru.geo at path, in
// place: no truncation, so the mapping keru holds sees the new bytes.
void rewriteCellFirst(const std::string& path, std::uint32_t c, std::uint32_t value) {
    File file;
    std::string problem;
    ASSERT_TRUE(openFile(path, file, problem)) << problem;
    const std::size_t at = file.cellsAt + c * CellBytes + 4;
    closeFile(file);
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, &value, 4, static_cast<off_t>(at)), 4);
    ::close(fd);
}

// Two ZIP codes in two grid cells, Los Angeles's first (its key is the
// smaller). A batch query answered from the file as built; then a cell's
// first point is rewritten to a run that ends far past the point table, or
// begins after the one that follows it: the next query must end the run as a
// damaged file (status 1, the file named), never read past the mapping or
// ask for memory by a run's wrapped length.
TEST(GeoChangedInPlace, AGridRewrittenWhileABatchRunsIsDamageNotACrash) {
    const std::string dir = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(dir + "/zips.csv", "zip,city,state\n10001,New York,NY\n90210,Beverly Hills,CA\n");
    havrel::fixture::writeFile(dir + "/geo.csv",
                               "zip,county,latitude,longitude\n10001,New York,40.7484,-73.9967\n"
                               "90210,Los Angeles,34.0901,-118.4065\n");
    struct Case {
        const char* command;
        const char* query;
        const char* answer;  // before the file changes
        std::uint32_t cell, first;
    } cases[] = {
        {"near", "90210 5\n", "90210,0.00\n\n", 1, 0xFFFFFFF0u},     // LA's run reaches past every point
        {"nearest", "34.0901,-118.4065\n", "90210,0.00\n", 1, 0xFFFFFFF0u},
        {"near", "90210 5\n", "90210,0.00\n\n", 0, 2},               // LA's run starts after its end
        {"nearest", "34.0901,-118.4065\n", "90210,0.00\n", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " cell " + std::to_string(c.cell) + " first " + std::to_string(c.first));
        ASSERT_EQ(test::runKeru({"build", "zips.csv", "--geo", "geo.csv", "-o", "s.dat"}, dir).status, 0);
        test::Talk keru = test::startKeru({c.command, "--geo", "s.geo", "-"}, dir);
        ASSERT_GT(keru.pid, 0);
        const std::size_t length = std::strlen(c.query);
        ASSERT_EQ(::write(keru.in, c.query, length), static_cast<ssize_t>(length));
        EXPECT_EQ(readUntil(keru.out, c.answer), c.answer);
        rewriteCellFirst(dir + "/s.geo", c.cell, c.first);
        ASSERT_EQ(::write(keru.in, c.query, length), static_cast<ssize_t>(length));
        ::close(keru.in);
        std::string rest = readUntil(keru.out, "says where\n");
        EXPECT_NE(rest.find("keru: s.geo is damaged; keru check s.geo says where\n"), std::string::npos) << rest;
        int status = 0;
        ASSERT_EQ(::waitpid(keru.pid, &status, 0), keru.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        ::close(keru.out);
    }
    havrel::fixture::removeTree(dir);
}

}  // namespace
}  // namespace keru::geo
