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
        char name[8];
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

TEST_F(DataCore, FaultsComeBackAsText) {
    const std::string valid = fixture::dataFileBytes({{100, 199, 1}}, {{"AA", "ONE", 1}});
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"", "zip range count -212158 is outside 1 to 103822"},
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
