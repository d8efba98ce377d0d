// What keru build writes its outputs over, and what it refuses: an output
// that is no regular file, a link (followed to a regular file, refused when
// it leads nowhere), an output that is one of the inputs, and a build whose
// second output fails, which leaves the first as it was.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_keru.h"
#include "support/fixture.h"
#include "temporary.h"

namespace keru {
namespace {

using test::runKeru;

const std::string ZipList = "zip,city,state\n10001,New York,NY\n90210,Beverly Hills,CA\n";
const std::string GeoList =
    "zip,county,latitude,longitude\n10001,New York,40.7484,-73.9967\n90210,Los Angeles,34.0901,-118.4065\n";

class BuildOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = havrel::fixture::makeTempDir();
        write("zips.csv", ZipList);
        write("geo.csv", GeoList);
        // What a build of the two lists writes, to compare with.
        ASSERT_EQ(::mkdir((dir + "/want").c_str(), 0755), 0);
        test::Run built = runKeru({"build", "../zips.csv", "--geo", "../geo.csv", "-o", "keru.dat"}, dir + "/want");
        ASSERT_EQ(built.status, 0) << built.err;
        wantDat = test::readFile(dir + "/want/keru.dat");
        wantGeo = test::readFile(dir + "/want/keru.geo");
        ::alarm(60);  // a build that opened a FIFO would wait for ever
    }
    void TearDown() override {
        ::alarm(0);
        havrel::fixture::removeTree(dir);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        return havrel::fixture::writeFile(dir + "/" + name, bytes);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The type of what name is, not followed: S_IFREG, S_IFLNK, ...; 0 when there is nothing.
    mode_t typeOf(const std::string& name) const {
        struct stat info {};
        return ::lstat(path(name).c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    }
    // The names anywhere under dir that hold "keru-tmp".
    std::vector<std::string> temporaries(const std::string& under) const {
        std::vector<std::string> names;
        if (DIR* listing = ::opendir(under.c_str())) {
            while (const dirent* entry = ::readdir(listing)) {
                std::string name = entry->d_name;
                if (name.find("keru-tmp") != std::string::npos) names.push_back(name);
                if (entry->d_type == DT_DIR && name != "." && name != "..")
                    for (const std::string& inner : temporaries(under + "/" + name)) names.push_back(inner);
            }
            ::closedir(listing);
        }
        return names;
    }
    std::string dir, wantDat, wantGeo;
};

// Each thing that is no regular file, put where OUT.dat or OUT.geo goes: it
// stays what it was, the other output is not touched, and build says why.
TEST_F(BuildOutputs, AnOutputThatIsNoRegularFileIsRefusedAndNothingIsWritten) {
    std::vector<int> pipes;
    struct Case {
        const char* what;
        std::function<bool(const std::string& at)> make;  // false: cannot be made here
        mode_t type;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& at) { return ::mkfifo(at.c_str(), 0644) == 0; }, S_IFIFO,
         "not a regular file"},
        {"a directory", [](const std::string& at) { return ::mkdir(at.c_str(), 0755) == 0; }, S_IFDIR,
         "not a regular file"},
        // mknod needs privileges; the case is skipped without them.
        {"a character device",
         [](const std::string& at) { return ::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; }, S_IFCHR,
         "not a regular file"},
        {"a link to a FIFO",
         [&](const std::string& at) {
             return ::mkfifo(path("fifo").c_str(), 0644) == 0 && ::symlink("fifo", at.c_str()) == 0;
         },
         S_IFLNK, "not a regular file"},
        // As /dev/stdout is when standard output is a pipe: a link into
        // /proc/self/fd with no file name at its end. The pipe is open in the
        // test, and so in keru, which inherits it.
        {"a link to a pipe",
         [&](const std::string& at) {
             int ends[2];
             if (::pipe(ends) != 0) return false;
             pipes.insert(pipes.end(), {ends[0], ends[1]});
             return ::symlink(("/proc/self/fd/" + std::to_string(ends[1])).c_str(), at.c_str()) == 0;
         },
         S_IFLNK, "not a regular file"},
        {"a link to nothing", [](const std::string& at) { return ::symlink("missing", at.c_str()) == 0; }, S_IFLNK,
         "a symbolic link to a file that does not exist"},
        {"a link to itself", [](const std::string& at) { return ::symlink(at.c_str(), at.c_str()) == 0; }, S_IFLNK,
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        for (const char* output : {"out.dat", "out.geo"}) {
            const std::string other = std::string(output) == "out.dat" ? "out.geo" : "out.dat";
            for (const std::string& name : {std::string("fifo"), other, std::string(output)})
                std::filesystem::remove_all(path(name));
            if (!c.make(path(output))) {
                std::printf("skipped %s as %s: %s\n", c.what, output, std::strerror(errno));
                continue;
            }
            write(other, "old");
            test::Run run = runKeru({"build", "zips.csv", "--geo", "geo.csv", "-o", "out.dat"}, dir);
            EXPECT_EQ(run.status, 1) << c.what << " as " << output;
            EXPECT_EQ(run.err, std::string("keru: cannot write ") + output + ": " + c.reason + "; nothing written\n")
                << c.what << " as " << output;
            EXPECT_EQ(typeOf(output), c.type) << c.what << " as " << output << " was replaced";
            EXPECT_EQ(test::readFile(path(other)), "old") << c.what << " as " << output;
            EXPECT_EQ(temporaries(dir), std::vector<std::string>{}) << c.what << " as " << output;
            // Without --geo, OUT.dat alone is checked.
            if (std::string(output) == "out.dat") {
                run = runKeru({"build", "zips.csv", "-o", "out.dat"}, dir);
                EXPECT_EQ(run.status, 1) << c.what;
                EXPECT_EQ(run.err, std::string("keru: cannot write out.dat: ") + c.reason + "; nothing written\n");
                EXPECT_EQ(typeOf(output), c.type) << c.what;
            }
        }
    }
    for (int end : pipes) ::close(end);
}

// A link to a regular file keeps its place: the file it leads to gets the
// new contents, its temporary file made beside it, not beside the link.
TEST_F(BuildOutputs, ALinkToARegularFileHasItsTargetReplaced) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    write("real/data.dat", "old");
    write("real/data.geo", "old");
    ASSERT_EQ(::symlink("real/data.dat", path("out.dat").c_str()), 0);
    ASSERT_EQ(::symlink(path("real/data.geo").c_str(), path("out.geo").c_str()), 0);  // an absolute one too
    test::Run run = runKeru({"build", "zips.csv", "--geo", "geo.csv", "-o", "out.dat"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(typeOf("out.dat"), S_IFLNK);
    EXPECT_EQ(typeOf("out.geo"), S_IFLNK);
    EXPECT_EQ(test::readFile(path("real/data.dat")), wantDat);
    EXPECT_EQ(test::readFile(path("real/data.geo")), wantGeo);
    EXPECT_EQ(temporaries(dir), std::vector<std::string>{});

    // A link through a link, and one whose directory is a link.
    ASSERT_EQ(::unlink(path("out.dat").c_str()), 0);
    ASSERT_EQ(::symlink("middle.dat", path("out.dat").c_str()), 0);
    ASSERT_EQ(::symlink("real/data.dat", path("middle.dat").c_str()), 0);
    write("real/data.dat", "old");
    EXPECT_EQ(runKeru({"build", "zips.csv", "-o", "out.dat"}, dir).status, 0);
    EXPECT_EQ(typeOf("middle.dat"), S_IFLNK);
    EXPECT_EQ(test::readFile(path("real/data.dat")), wantDat);
    ASSERT_EQ(::symlink("real", path("via").c_str()), 0);
    write("real/data.dat", "old");
    EXPECT_EQ(runKeru({"build", "zips.csv", "-o", "via/data.dat"}, dir).status, 0);
    EXPECT_EQ(typeOf("via"), S_IFLNK);
    EXPECT_EQ(test::readFile(path("real/data.dat")), wantDat);

    // OUT.geo that leads to OUT.dat would be written over it.
    ASSERT_EQ(::unlink(path("out.geo").c_str()), 0);
    ASSERT_EQ(::symlink("real/data.dat", path("out.geo").c_str()), 0);
    write("real/data.dat", "old");
    run = runKeru({"build", "zips.csv", "--geo", "geo.csv", "-o", "out.dat"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "keru: out.geo is out.dat itself; nothing written\n");
    EXPECT_EQ(test::readFile(path("real/data.dat")), "old");
}

// Every input against every output, as files: by name, by another spelling,
// through a link, as a hard link.
TEST_F(BuildOutputs, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    write("list.geo", ZipList);
    write("my.geo", GeoList);
    ASSERT_EQ(::link(path("geo.csv").c_str(), path("hard.geo").c_str()), 0);
    ASSERT_EQ(::symlink("geo.csv", path("linked.dat").c_str()), 0);
    ASSERT_EQ(::symlink("zips.csv", path("zipped.geo").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"build", "zips.csv", "--geo", "my.geo", "-o", "my.dat"}, "keru: my.geo is the geo list itself"},
        {{"build", "list.geo", "--geo", "geo.csv", "-o", "list.dat"}, "keru: list.geo is the ZIP list itself"},
        {{"build", "zips.csv", "--geo", "geo.csv", "-o", "hard.dat"}, "keru: hard.geo is the geo list itself"},
        {{"build", "zips.csv", "--geo", "geo.csv", "-o", "linked.dat"}, "keru: linked.dat is the geo list itself"},
        {{"build", "zips.csv", "--geo", "geo.csv", "-o", "zipped.dat"}, "keru: zipped.geo is the ZIP list itself"},
        {{"build", "zips.csv", "--geo", "./geo.csv", "-o", "geo.csv"}, "keru: geo.csv is the geo list itself"},
        {{"build", "zips.csv", "--geo", "geo.csv", "-o", "./zips.csv"}, "keru: ./zips.csv is the ZIP list itself"},
    };
    for (const Case& c : cases) {
        test::Run run = runKeru(c.args, dir);
        EXPECT_EQ(run.status, 1) << c.args[5];
        EXPECT_EQ(run.err, std::string(c.err) + "; nothing written\n") << c.args[5];
        EXPECT_EQ(test::readFile(path("zips.csv")), ZipList) << c.args[5];
        EXPECT_EQ(test::readFile(path("geo.csv")), GeoList) << c.args[5];
        EXPECT_EQ(test::readFile(path("list.geo")), ZipList) << c.args[5];
        EXPECT_EQ(test::readFile(path("my.geo")), GeoList) << c.args[5];
        for (const char* written : {"my.dat", "list.dat", "hard.dat", "zipped.dat", "linked.geo"})
            EXPECT_EQ(typeOf(written), 0u) << written << " written by " << c.args[5];
        EXPECT_EQ(typeOf("linked.dat"), S_IFLNK);
        EXPECT_EQ(typeOf("zipped.geo"), S_IFLNK);
    }
}

// A build whose OUT.geo cannot be written leaves OUT.dat as it was: here the
// geographic file is larger than keru may write a file, the data file not.
TEST_F(BuildOutputs, AFailedSecondOutputLeavesTheFirstAsItWas) {
    std::string zips = "zip,city,state\n", geo = "zip,county,latitude,longitude\n";
    for (int zip = 10001; zip <= 10300; ++zip) {
        zips += std::to_string(zip) + ",New York,NY\n";
        geo += std::to_string(zip) + ",New York,40.7484,-73.9967\n";
    }
    write("many.csv", zips);
    write("many-geo.csv", geo);
    write("p.dat", "old");
    write("p.geo", "old");
    const std::string err = path("err");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Enough for the data file of one range and one city, not for the geographic file.
        const struct rlimit limit {4096, 4096};
        int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0 || ::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(100);
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing keru
        ::execl(KERU_BINARY, "keru", "build", "many.csv", "--geo", "many-geo.csv", "-o", "p.dat", nullptr);
        ::_exit(101);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(test::readFile(err), "keru: cannot write p.geo: File too large; nothing written\n");
    EXPECT_EQ(test::readFile(path("p.dat")), "old");
    EXPECT_EQ(test::readFile(path("p.geo")), "old");
    EXPECT_EQ(temporaries(dir), std::vector<std::string>{});

    // Without the limit both are written.
    test::Run run = runKeru({"build", "many.csv", "--geo", "many-geo.csv", "-o", "p.dat"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(test::readFile(path("p.dat")), "old");
    EXPECT_NE(test::readFile(path("p.geo")), "old");
}

// Both temporary files of a build are held at once, and a signal removes both.
TEST_F(BuildOutputs, ASignalRemovesBothTemporaryFiles) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string first, second, problem;
        bool made = createTemporary(path("out.dat"), first, problem) >= 0 &&
                    createTemporary(path("out.geo"), second, problem) >= 0;
        (void)!::write(ready[1], made ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(temporaries(dir).size(), 2u);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace keru
