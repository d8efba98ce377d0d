// Faults found by reading keru's code: each case is a crafted file or input
// that a line of it mishandled.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geo_build.h"
#include "geo_file.h"
#include "geo_rows.h"
#include "postal/data_format.h"
#include "echo.h"
#include "run_keru.h"
#include "support/fixture.h"

namespace keru::geo {
namespace {

using test::readUntil;

// A small valid keru.geo: one Los Angeles ZIP code with coordinates, and the
// offset of its record.
std::string oneRecordFile() {
    return geoFileBytes({{90210, "Los Angeles", true, 34'090'100, -118'406'500}});
}
constexpr std::size_t RecordAt = HeaderBytes;

void put32(std::string& bytes, std::size_t at, std::uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

bool saysFault(const std::vector<std::string>& faults, const std::string& part) {
    for (const std::string& f : faults)
        if (f.find(part) != std::string::npos) return true;
    return false;
}

TEST(GeoCheckReview, AVectorComponentHalfTheIntegerRangeAwayIsAFault) {
    std::string bytes = oneRecordFile();
    ASSERT_EQ(checkGeoFile(bytes), std::vector<std::string>{});
    Vector exact = unitVector(34'090'100, -118'406'500);
    // Each component in turn moved by 2^31 (mod 2^32), so that the
    // difference from its exact value is the lowest 32-bit integer.
    for (std::size_t k = 0; k < 3; ++k) {
        std::string damaged = bytes;
        std::int32_t component = k == 0 ? exact.x : k == 1 ? exact.y : exact.z;
        put32(damaged, RecordAt + 12 + 4 * k, static_cast<std::uint32_t>(component) + 0x8000'0000u);
        EXPECT_TRUE(saysFault(checkGeoFile(damaged), "its vector is not that of its coordinates")) << k;
    }
}

TEST(GeoCheckReview, ALatitudeOutOfRangeInACellIsSaidWithoutOverflow) {
    std::string bytes = oneRecordFile();
    // Latitudes and longitudes near the ends of the 32-bit range: the record
    // is still a point of the file's only cell.
    for (std::uint32_t value : {0x7FFF'FFFFu, 0x8000'0000u, 0x7A00'0000u}) {
        for (std::size_t field : {4u, 8u}) {
            std::string damaged = bytes;
            put32(damaged, RecordAt + field, value);
            std::vector<std::string> faults = checkGeoFile(damaged);
            EXPECT_TRUE(saysFault(faults, "latitude or longitude out of range")) << value << " " << field;
            EXPECT_TRUE(saysFault(faults, "record 1 does not belong to it")) << value << " " << field;
        }
    }
}

// A batch line of the geographic commands is refused by its length alone,
// whatever the reads it arrives in: a line that one read brings whole was
// once answered however long it was, up to the 64 KiB of the buffer.
TEST(GeoBatchReview, ALineLongerThan4096BytesIsRefusedWhereverItIsRead) {
    const std::string dir = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(dir + "/zips.csv", "zip,city,state\n10001,New York,NY\n");
    havrel::fixture::writeFile(dir + "/geo.csv", "zip,county,latitude,longitude\n10001,New York,40.7484,-73.9967\n");
    ASSERT_EQ(test::runKeru({"build", "zips.csv", "--geo", "geo.csv", "-o", "keru.dat"}, dir).status, 0);
    const std::string point = "40.7484,-73.9967";
    const std::string longest = std::string(4096 - point.size(), ' ') + point;  // 4096 bytes: answered
    const std::string longer = " " + longest;                                  // 4097: refused
    test::Run run = test::runKeru({"nearest", "-"}, dir, longest + "\n" + longer + "\n" + point + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "10001,0.00\n10001,0.00\n");
    EXPECT_EQ(run.err, "keru: " + std::string(keru::MaxEchoed, ' ') + "...: line longer than 4096 bytes\n");
    run = test::runKeru({"distance", "-"}, dir, "10001" + std::string(5000, ' ') + "10001\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    havrel::fixture::removeTree(dir);
}

// A damaged data file whose zip range records all claim the same ZIP codes
// gives each ZIP code of a prefix once, as city --all does, rather than once
// a record: a file of 100,000 such records would otherwise write a
// thousand million rows for the prefix 0.
TEST(ZipPrefixReview, RangesThatOverlapGiveEachZipCodeOnce) {
    const std::string dir = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(dir + "/zips.csv", "zip,city,state\n00100,ALPHA,NY\n00200,BETA,NY\n00300,GAMMA,NY\n");
    ASSERT_EQ(test::runKeru({"build", "zips.csv", "-o", "keru.dat"}, dir).status, 0);
    std::string bytes = test::readFile(dir + "/keru.dat");
    ASSERT_EQ(havrel::codeValue(reinterpret_cast<const std::uint8_t*>(bytes.data())), 3);
    for (std::int32_t i = 1; i <= 3; ++i) {
        const std::size_t at = static_cast<std::size_t>(havrel::zipRecordOffset(i));
        for (auto [field, value] : {std::pair{havrel::ZipRangeStartOffset, 0}, std::pair{havrel::ZipRangeEndOffset, 999}}) {
            havrel::Code code = havrel::encodeCode(value);
            std::memcpy(bytes.data() + at + static_cast<std::size_t>(field), code.data(), code.size());
        }
    }
    havrel::fixture::writeFile(dir + "/damaged.dat", bytes);
    test::Run run = test::runKeru({"zip", "-f", "damaged.dat", "--prefix", "00"}, dir);
    std::istringstream rows(run.out);
    std::set<std::string> zips;
    std::size_t count = 0;
    for (std::string row; std::getline(rows, row); ++count) zips.insert(row.substr(0, 5));
    EXPECT_EQ(count, 1000u);
    EXPECT_EQ(zips.size(), 1000u);
    havrel::fixture::removeTree(dir);
}

// keru.geo cut short in place while a batch reads it ends keru with a line
// naming it and status 1, as keru.dat does: not with SIGBUS, nor with a line
// that blames the data file.
TEST(GeoBatchReview, AKeruGeoCutShortWhileItIsReadEndsWithALineNamingIt) {
    const std::string dir = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(dir + "/zips.csv", "zip,city,state\n10001,New York,NY\n");
    const std::string geo = "zip,county,latitude,longitude\n10001,New York,40.7484,-73.9967\n";
    havrel::fixture::writeFile(dir + "/geo.csv", geo);
    for (std::vector<std::string> args : {std::vector<std::string>{"nearest", "--geo", "s.geo", "-"},
                                          {"nearest", "-f", "s.dat", "-"}}) {
        ASSERT_EQ(test::runKeru({"build", "zips.csv", "--geo", "geo.csv", "-o", "s.dat"}, dir).status, 0);
        test::Talk keru = test::startKeru(args, dir);
        ASSERT_GT(keru.pid, 0);
        ASSERT_EQ(::write(keru.in, "40.7484,-73.9967\n", 17), 17);
        EXPECT_EQ(readUntil(keru.out, "\n"), "10001,0.00\n") << args[1];
        ASSERT_EQ(::truncate((dir + "/s.geo").c_str(), 0), 0);  // in place: the mapping loses its pages
        ASSERT_EQ(::write(keru.in, "40.7484,-73.9967\n", 17), 17);
        EXPECT_EQ(readUntil(keru.out, "read\n"), "keru: s.geo: the file changed while it was read\n") << args[1];
        ::close(keru.in);
        int status = 0;
        ASSERT_EQ(::waitpid(keru.pid, &status, 0), keru.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args[1] << " " << status;
        ::close(keru.out);
    }
    havrel::fixture::removeTree(dir);
}

// A batch of distances answers from its table exactly the ZIP codes, and
// with exactly the vectors, that the look-up of a single query finds. In a
// damaged file a record can be in order with its neighbours (sound) and yet
// out of the binary search's reach, or a second sound record of a ZIP code
// be the one the search does not find: the table once held both, and a
// batch answered pairs that `keru distance` says are not in keru.geo, or
// with another record's vector.
//
// Records without coordinates count too: such a record out of order leads
// the search astray just as one with coordinates does, or makes a miss
// beside it a damaged file. The table once took every record with
// coordinates as found whenever all of those were in order, and a batch
// answered `keru distance 00501 00501` where the single query says
// keru.geo is damaged.
//
// Random files of few ZIP codes (disorder and repeats), each record's vector
// its own; without coordinates one record in withoutOneIn (never for 0).
// Gives how many ZIP codes were compared and how many both left out.
std::pair<int, int> sweepPairTable(std::uint32_t seed, std::uint32_t withoutOneIn) {
    std::mt19937 random(seed);
    int compared = 0, missed = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const std::size_t n = 2 + random() % 8;
        std::vector<std::uint8_t> bytes(n * RecordBytes, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t zip = 1 + random() % 12;
            std::uint8_t* at = bytes.data() + i * RecordBytes;
            std::memcpy(at, &zip, 4);
            if (withoutOneIn != 0 && random() % withoutOneIn == 0) continue;  // no coordinates: all else 0
            const Vector v = unitVector(static_cast<std::int32_t>(1'000'000 * (i + 1)), 2'000'000);
            const std::uint16_t flags = HasCoordinates;
            std::memcpy(at + 12, &v, 12);
            std::memcpy(at + 26, &flags, 2);
        }
        File file;
        file.base = bytes.data();
        file.records = static_cast<std::uint32_t>(n);
        std::vector<std::int32_t> memory(pairTableBytes(file) / 4 + 1, 0);
        PairTable table;
        EXPECT_TRUE(fillPairTable(file, memory.data(), table));
        for (std::uint32_t zip = 1; zip <= 12; ++zip) {
            Record found;
            const bool looked = file.find(zip, found) && found.located();
            const std::uint16_t entry = table.index[zip];
            EXPECT_EQ(entry != 0, looked) << "seed " << seed << ", trial " << trial << ", ZIP code " << zip;
            if (entry == 0 || !looked) {
                ++missed;
                continue;
            }
            ++compared;
            const std::int32_t* v = table.vectors + 3 * entry;
            EXPECT_EQ((std::vector<std::int32_t>(v, v + 3)), (std::vector<std::int32_t>{found.at.x, found.at.y, found.at.z}))
                << "seed " << seed << ", trial " << trial << ", ZIP code " << zip;
        }
        if (::testing::Test::HasFailure()) break;
    }
    return {compared, missed};
}

TEST(PairTableReview, HoldsWhatTheLookUpFindsInADamagedFile) {
    EXPECT_GT(sweepPairTable(20261220, 0).first, 2000);
    const auto [compared, missed] = sweepPairTable(20261221, 3);
    EXPECT_GT(compared, 2000);
    EXPECT_GT(missed, 2000);
}

// A point table that lists a record twice (here the other record of its
// cell replaced by it) is damaged: near says so, and gives the ZIP code once.
TEST(GeoBatchReview, ARecordListedTwiceInTheGridIsAnsweredOnceAndSaidDamaged) {
    const std::string dir = havrel::fixture::makeTempDir();
    havrel::fixture::writeFile(dir + "/zips.csv", "zip,city,state\n90210,Beverly Hills,CA\n90211,Beverly Hills,CA\n");
    havrel::fixture::writeFile(dir + "/geo.csv", "zip,county,latitude,longitude\n90210,Los Angeles,34.0901,-118.4065\n"
                                                 "90211,Los Angeles,34.0652,-118.383\n");
    ASSERT_EQ(test::runKeru({"build", "zips.csv", "--geo", "geo.csv", "-o", "keru.dat"}, dir).status, 0);
    std::string bytes = test::readFile(dir + "/keru.geo");
    File layout;
    std::string problem;
    ASSERT_TRUE(readLayout(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), layout, problem));
    ASSERT_EQ(layout.cells, 1u);  // both in one cell: points 0 and 1 are records 0 and 1
    put32(bytes, layout.pointsAt + 4, 0);
    havrel::fixture::writeFile(dir + "/keru.geo", bytes);
    const std::string damaged = "keru: keru.geo is damaged; keru check keru.geo says where\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"near", "-f", "keru.dat", "90210", "5"}, "90210,0.00\n"},
        {{"near", "-f", "keru.dat", "90210", "5000"}, "90210,0.00\n"},  // the other way of sorting
        {{"near", "-f", "keru.dat", "--limit", "1", "90210", "5"}, "90210,0.00\n"},
    };
    for (const Case& c : cases) {
        test::Run run = test::runKeru(c.args, dir);
        EXPECT_EQ(run.status, 1) << c.args[4];
        EXPECT_EQ(run.out, c.out) << c.args[4];
        EXPECT_EQ(run.err, damaged) << c.args[4];
    }
    havrel::fixture::removeTree(dir);
}

}  // namespace
}  // namespace keru::geo
