// The data core on its own: the searches through a reader over bytes in
// memory, what they read, and the faults it gives back as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "postal/data_reader.h"
#include "postal/data_shape.h"
#include "postal/search.h"
#include "support/fixture.h"

namespace havrel {
namespace {

// A reader over bytes in memory that keeps every read it was asked for.
struct Recorded {
    std::int64_t offset;
    std::int32_t count;
};
struct RecordingFile {
    DataBytes bytes;
    DataReader inner;
    std::vector<Recorded> reads;
};
std::int32_t recordRead(void* context, std::int64_t offset, void* buffer, std::int32_t count) {
    auto& file = *static_cast<RecordingFile*>(context);
    file.reads.push_back({offset, count});
    return readAt(file.inner, offset, buffer, count);
}

class DataCore : public ::testing::Test {
protected:
    void load(const std::vector<fixture::ZipRange>& ranges, const std::vector<fixture::City>& cities) {
        image = fixture::dataFileBytes(ranges, cities);
        file.bytes = {reinterpret_cast<const std::uint8_t*>(image.data()), static_cast<std::int64_t>(image.size())};
        file.inner = memoryReader(file.bytes);
        file.reads.clear();
        reader = {recordRead, &file};
        DataFault fault;
        ASSERT_TRUE(readDataShape(reader, file.bytes.size, shape, fault)) << fault.text.data();
        file.reads.clear();
    }
    std::string image;
    RecordingFile file;
    DataReader reader{};
    DataShape shape;
};

std::vector<fixture::City> citiesOf(std::int32_t count) {
    std::vector<fixture::City> cities;
    for (std::int32_t i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "C%03d", static_cast<int>(i));
        cities.push_back({"AA", name, 1});
    }
    return cities;
}

TEST_F(DataCore, CitySearchReadsOneWholeRecordPerProbeAndNeverPastTheLast) {
    for (std::int32_t count = 1; count <= 24; ++count) {
        SCOPED_TRACE(count);
        load({{100, 199, 1}}, citiesOf(count));
        for (const char* key : {"AAZ", "AA", "AAC001", "A", "ZZ"}) {
            file.reads.clear();
            std::int32_t probe = -7, match = 0;
            CityKey record{};
            Code zipIndex{};
            SearchOutcome outcome = searchCities(reader, shape, key, static_cast<std::int16_t>(std::strlen(key)),
                                                 probe, match, record, zipIndex);
            EXPECT_NE(outcome, SearchOutcome::ReadFailed) << key;
            for (const Recorded& read : file.reads) {
                EXPECT_EQ(read.count, CityRecordBytes) << key;
                EXPECT_GE(read.offset, cityRecordOffset(shape.zipRecordCount, 1)) << key;
                EXPECT_LE(read.offset, cityRecordOffset(shape.zipRecordCount, count)) << key;
            }
            // The passes: one per step from count / 2 + 1 down to 1.
            std::size_t passes = 0;
            for (std::int32_t step = count / 2 + 1;; step -= step / 2) {
                ++passes;
                if (step == 1) break;
            }
            // A key after every record probes the slot past the last one,
            // for even counts, without reading it.
            bool afterAll = std::string(key) == "AAZ" || std::string(key) == "ZZ";
            std::size_t pastTheEnd = afterAll && count % 2 == 0 ? 1 : 0;
            EXPECT_EQ(file.reads.size() + pastTheEnd, passes) << key;
            if (pastTheEnd) {
                EXPECT_EQ(probe, count + 1) << key;
            }
        }
    }
}

TEST_F(DataCore, ZipSearchReadsOneWholeRecordPerProbe) {
    load({{100, 199, 1}, {200, 299, 2}, {300, 399, 1}, {500, 599, 2}, {700, 799, 1}},
         {{"AA", "ONE", 1}, {"AA", "TWO", 2}});
    for (std::int32_t zip : {50, 100, 250, 399, 450, 799, 99999}) {
        file.reads.clear();
        std::int32_t probe = 0;
        Code cityIndex{};
        SearchOutcome outcome = searchZipRanges(reader, shape, encodeCode(zip), probe, cityIndex);
        EXPECT_NE(outcome, SearchOutcome::ReadFailed) << zip;
        ASSERT_FALSE(file.reads.empty()) << zip;
        for (const Recorded& read : file.reads) {
            EXPECT_EQ(read.count, ZipRecordBytes) << zip;
            EXPECT_GE(read.offset, zipRecordOffset(1)) << zip;
            EXPECT_LE(read.offset, zipRecordOffset(shape.zipRecordCount)) << zip;
        }
        bool inRange = (zip >= 100 && zip <= 399) || (zip >= 500 && zip <= 599) || (zip >= 700 && zip <= 799);
        EXPECT_EQ(outcome == SearchOutcome::Found, inRange) << zip;
    }
}

// A reader over memory lets the searches look at records in place, and a
// key that allows it be compared as a number; on a damaged file, with keys
// of any bytes, they must find exactly what a search finds that has each
// record copied out and compares it byte by byte.
TEST_F(DataCore, SearchesInPlaceFindWhatSearchesOfCopiedRecordsFind) {
    {
        // One range whose start holds a small letter: under compareNoCase a
        // key with its capital there is that start, and one with '[' there
        // sorts after it (after 'A', where plain bytes would put it before
        // 'a'); both are in the range.
        load({{100, 199, 1}}, citiesOf(1));
        std::string damaged = image;
        damaged[static_cast<std::size_t>(zipRecordOffset(1)) + 2] = 'a';
        const DataBytes bytes{reinterpret_cast<const std::uint8_t*>(damaged.data()),
                              static_cast<std::int64_t>(damaged.size())};
        const auto b9 = static_cast<std::uint8_t>(damaged[9]), b10 = static_cast<std::uint8_t>(damaged[10]);
        for (const Code& key : {Code{b9, b10, 'A'}, Code{b9, b10, '['}}) {
            std::int32_t probe = 0;
            Code city{};
            EXPECT_EQ(searchZipRanges(memoryReader(bytes), shape, key, probe, city), SearchOutcome::Found) << key[2];
        }
    }
    std::vector<fixture::ZipRange> ranges;
    for (std::int32_t i = 0; i < 40; ++i) ranges.push_back({i * 100, i * 100 + 49, i % 7 + 1});
    load(ranges, citiesOf(7));
    const std::uint8_t odd[] = {0, 'A', 'Z', '[', '`', 'a', 'm', 'z', '{', 126, 150, 172, 255};
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int damage = 0; damage < 200; ++damage) {
        std::string damaged = image;
        for (int k = 0; k < damage; ++k) {
            // Mostly the zip ranges' codes, some of the city records too.
            const std::size_t zipBytes = static_cast<std::size_t>(zipRecordOffset(41));
            const std::size_t at = k % 2 ? 9 + next() % (zipBytes - 9) : 9 + next() % (damaged.size() - 9);
            damaged[at] = static_cast<char>(odd[next() % sizeof odd]);
        }
        const DataBytes bytes{reinterpret_cast<const std::uint8_t*>(damaged.data()),
                              static_cast<std::int64_t>(damaged.size())};
        const DataReader inPlace = memoryReader(bytes);
        RecordingFile copied{bytes, memoryReader(bytes), {}};
        const DataReader copying{recordRead, &copied};  // no memory of its own: every probe is copied out
        for (int q = 0; q < 40; ++q) {
            // A key near what a record holds, so that a byte that folding
            // turns around decides the order.
            Code key = encodeCode(static_cast<std::int32_t>(next() % 4200));
            if (q % 2) {
                const std::size_t at = static_cast<std::size_t>(zipRecordOffset(1 + static_cast<std::int32_t>(next() % 40))) + next() % 2 * 3;
                for (std::size_t k = 0; k < key.size(); ++k) key[k] = static_cast<std::uint8_t>(damaged[at + k]);
            }
            if (q % 3 == 0) key[next() % 3] = odd[next() % sizeof odd];
            std::int32_t probeA = 0, probeB = 0;
            Code cityA{}, cityB{};
            EXPECT_EQ(searchZipRanges(inPlace, shape, key, probeA, cityA),
                      searchZipRanges(copying, shape, key, probeB, cityB));
            EXPECT_EQ(probeA, probeB);
            EXPECT_EQ(cityA, cityB);

            char name[CityRecordBytes + 1] = {};
            const std::int16_t length = static_cast<std::int16_t>(next() % (CityRecordBytes + 1));
            for (std::int16_t k = 0; k < length; ++k)
                name[k] = k < 3 ? "AAC"[k] : static_cast<char>(k % 4 == 0 ? odd[next() % sizeof odd] : '0' + next() % 8);
            if (q % 2) name[1] = 'a';
            std::int32_t matchA = 0, matchB = 0;
            CityKey recordA{}, recordB{};
            Code zipA{}, zipB{};
            EXPECT_EQ(searchCities(inPlace, shape, name, length, probeA, matchA, recordA, zipA),
                      searchCities(copying, shape, name, length, probeB, matchB, recordB, zipB));
            EXPECT_EQ(probeA, probeB);
            EXPECT_EQ(matchA, matchB);
            EXPECT_EQ(recordA, recordB);
            EXPECT_EQ(zipA, zipB);
        }
    }
}

// Keys that agree with a record (some with bytes no list holds) for a long way and then differ at each
// byte in turn, by a small letter, a byte past 127, a zero or a byte beside
// 'a' and 'z': the search in place compares eight bytes at a time and must
// order every one of them as the record-by-record search does.
TEST_F(DataCore, CitySearchInPlaceOrdersLongSharedPrefixesAsCopiedRecordsDo) {
    std::vector<fixture::City> cities;
    for (const char* name : {"SAN", "SAN ANTONIO", "SAN ANTONIO HEIGHTS", "SAN ANTONIOZ", "SANTA", "SANTA CLARA",
                             "SANTA CLARITA", "SANTA CLARITAS", "SANTA CRUZ", "SANTEE", "SANTO", "SANTOS",
                             // bytes a damaged file may hold, which folding must leave alone or fold
                             "SANTOS\xE1\xFA", "SANTOS`{", "SANTOSa\x9A", "SANTOSzz\x7F"})
        cities.push_back({"CA", name, 1});
    load({{100, 199, 1}}, cities);
    const DataReader inPlace = memoryReader(file.bytes);
    RecordingFile copied{file.bytes, memoryReader(file.bytes), {}};
    const DataReader copying{recordRead, &copied};
    const std::uint8_t odd[] = {0, '@', 'A', 'Z', '[', '`', 'a', 'z', '{', ' ', 0x7F, 0x80, 0xC9, 0xFF};
    const std::int32_t firstRecord = cityRecordOffset(shape.zipRecordCount, 1);
    for (std::int32_t j = 0; j < shape.cityRecordCount; ++j) {
        const char* record = image.data() + firstRecord + j * CityRecordBytes;
        for (std::int16_t length = 0; length <= CityRecordBytes; ++length) {
            for (std::int16_t at = -1; at < length; ++at) {
                for (std::uint8_t byte : odd) {
                    char key[CityRecordBytes + 1] = {};
                    std::memcpy(key, record, static_cast<std::size_t>(length));
                    if (at >= 0) key[at] = static_cast<char>(byte);
                    // A copy in small letters, as a user types it.
                    if (byte == 'a')
                        for (std::int16_t k = 0; k < length; ++k)
                            if (key[k] >= 'A' && key[k] <= 'Z' && k != at) key[k] = static_cast<char>(key[k] + 32);
                    std::int32_t probeA = 0, probeB = 0, matchA = 0, matchB = 0;
                    CityKey recordA{}, recordB{};
                    Code zipA{}, zipB{};
                    ASSERT_EQ(searchCities(inPlace, shape, key, length, probeA, matchA, recordA, zipA),
                              searchCities(copying, shape, key, length, probeB, matchB, recordB, zipB))
                        << j << " " << length << " " << at << " " << int{byte};
                    ASSERT_EQ(probeA, probeB);
                    ASSERT_EQ(matchA, matchB);
                    ASSERT_EQ(recordA, recordB);
                    if (at < 0) break;  // the record's own bytes: once
                }
            }
        }
    }
}

TEST_F(DataCore, FaultsComeBackAsText) {
    const std::string valid = fixture::dataFileBytes({{100, 199, 1}}, {{"AA", "ONE", 1}});
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"", "file is 0 bytes, too short to hold the zip range count at offset 0"},
        {valid.substr(0, 2), "file is 2 bytes, too short to hold the zip range count at offset 0"},
        {valid.substr(0, 19), "file is 19 bytes, too short to hold the city count at offset 18"},
        {"   " + valid.substr(3), "zip range count -212158 is outside 1 to 103822"},  // three spaces are in the file
        {valid.substr(0, valid.size() - 1), "need 64"},
        {fixture::code(2) + valid.substr(3), "city count"},
    };
    for (const Case& c : cases) {
        DataBytes bytes{reinterpret_cast<const std::uint8_t*>(c.bytes.data()), static_cast<std::int64_t>(c.bytes.size())};
        DataShape found;
        DataFault fault;
        EXPECT_FALSE(readDataShape(memoryReader(bytes), bytes.size, found, fault)) << c.text;
        EXPECT_NE(std::string(fault.text.data()).find(c.text), std::string::npos) << fault.text.data();
    }
    // A short read through the memory reader gives what is there.
    DataBytes bytes{reinterpret_cast<const std::uint8_t*>(valid.data()), static_cast<std::int64_t>(valid.size())};
    char buffer[8] = {};
    EXPECT_EQ(readAt(memoryReader(bytes), bytes.size - 3, buffer, 8), 3);
    EXPECT_EQ(readAt(memoryReader(bytes), bytes.size, buffer, 8), 0);
    EXPECT_EQ(readAt(memoryReader(bytes), -1, buffer, 8), 0);
}

}  // namespace
}  // namespace havrel
