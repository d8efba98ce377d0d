// Both lookups against the bundled data, checked by plain scans of the same
// file and by the ZIP list it was built from. The halving searches must agree
// with a scan on every ZIP code there is and on a few thousand city prefixes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/form_state.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "postal/lookups.h"
#include "support/fixture.h"
#include "support/form_harness.h"

#ifndef HAVREL_BUNDLED_CSV
#define HAVREL_BUNDLED_CSV ""
#endif
#ifndef HAVREL_BUNDLED_DAT
#define HAVREL_BUNDLED_DAT ""
#endif

namespace havrel {
namespace {

using harness::cells;

std::string readWhole(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The data file taken apart by position alone, without the form's code.
struct DataFile {
    std::string bytes;
    std::int32_t zipCount = 0;
    std::int32_t cityCount = 0;

    std::int32_t number(std::size_t offset) const {
        std::int32_t value = 0;
        for (std::size_t k = 0; k < 3; ++k) value = value * 47 + (static_cast<std::uint8_t>(bytes.at(offset + k)) - 126);
        return value;
    }
    std::size_t zipRecord(std::int32_t i) const { return 9 * static_cast<std::size_t>(i); }
    std::size_t cityRecord(std::int32_t j) const {
        return 9 * static_cast<std::size_t>(zipCount + 1) + 23 * static_cast<std::size_t>(j);
    }
    std::string cityState(std::int32_t j) const { return bytes.substr(cityRecord(j), 2); }
    std::string cityName(std::int32_t j) const {  // trailing spaces dropped
        std::string name = bytes.substr(cityRecord(j) + 2, 18);
        name.erase(name.find_last_not_of(' ') + 1);
        return name;
    }
    std::int32_t firstZipOf(std::int32_t j) const { return number(zipRecord(number(cityRecord(j) + 20))); }
};

struct ListedZip {
    std::int32_t zip;
    std::string city;
    std::string stateText;
};

// The CSV's rows: header zip,city,state, no quoting in the bundled list.
std::vector<ListedZip> readZipList(const std::string& text) {
    std::vector<ListedZip> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t first = line.find(',');
        std::size_t second = line.find(',', first + 1);
        rows.push_back({std::stoi(line.substr(0, first)), line.substr(first + 1, second - first - 1),
                        line.substr(second + 1)});
    }
    return rows;
}

// Capitals, single spaces, none at the ends: how the file stores a name that fits.
std::string normalised(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

char folded(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

class BundledData : public ::testing::Test {
protected:
    void SetUp() override {
        data.bytes = readWhole(HAVREL_BUNDLED_DAT);
        csv = readWhole(HAVREL_BUNDLED_CSV);
        if (data.bytes.empty() || csv.empty()) GTEST_SKIP() << "bundled data not built: " << HAVREL_BUNDLED_DAT;
        data.zipCount = data.number(0);
        data.cityCount = data.number(9 * static_cast<std::size_t>(data.zipCount + 1));
        harness::freshForm();
        fixture::useDataFile(HAVREL_BUNDLED_DAT, data.zipCount, data.cityCount);
    }

    DataFile data;
    std::string csv;
};

std::string fiveDigits(std::int32_t zip) {
    char text[8];
    std::snprintf(text, sizeof text, "%05d", static_cast<int>(zip));
    return text;
}

TEST_F(BundledData, EveryZipCodeShowsWhatAScanOfTheFileFinds) {
    // The city record of every code, by walking all ranges.
    std::vector<std::int32_t> cityOf(100000, 0);
    for (std::int32_t i = 1; i <= data.zipCount; ++i) {
        std::int32_t start = data.number(data.zipRecord(i));
        std::int32_t end = data.number(data.zipRecord(i) + 3);
        ASSERT_TRUE(start >= 0 && start <= end && end <= 99999) << "range " << i;
        for (std::int32_t zip = start; zip <= end; ++zip) {
            ASSERT_EQ(cityOf[zip], 0) << "ranges overlap at " << zip;
            cityOf[zip] = data.number(data.zipRecord(i) + 6);
        }
    }
    std::vector<const ListedZip*> listed(100000, nullptr);
    const std::vector<ListedZip> rows = readZipList(csv);
    ASSERT_GT(rows.size(), 40000u);
    for (const ListedZip& row : rows) listed[row.zip] = &row;

    for (std::int32_t zip = 0; zip <= 99999; ++zip) {
        harness::type(fiveDigits(zip));
        if (cityOf[zip] == 0) {
            ASSERT_EQ(listed[zip], nullptr) << fiveDigits(zip) << " is listed but in no range";
            ASSERT_EQ(cells(CityRow, 37, 51), NotFoundMessage) << fiveDigits(zip);
            ASSERT_EQ(state.cityLength, 0) << fiveDigits(zip);
            continue;
        }
        const std::int32_t city = cityOf[zip];
        ASSERT_EQ(state.currentCityIndex, city) << fiveDigits(zip);
        ASSERT_EQ(harness::cityField(), data.cityName(city)) << fiveDigits(zip);
        ASSERT_EQ(harness::stateField(), data.cityState(city)) << fiveDigits(zip);
        ASSERT_EQ(cells(CityRow, 37, 36 + state.cityLength), data.cityName(city)) << fiveDigits(zip);
        ASSERT_EQ(cells(StateRow, 37, 38), data.cityState(city)) << fiveDigits(zip);

        // And the file says what the list it was made from says.
        ASSERT_NE(listed[zip], nullptr) << fiveDigits(zip) << " is in a range but not listed";
        const ListedZip& row = *listed[zip];
        ASSERT_EQ(harness::stateField(), row.stateText) << fiveDigits(zip);
        // Longer names are shortened by the builder; those that fit are kept.
        const std::string name = normalised(row.city);
        if (name.size() <= 18) {
            ASSERT_EQ(harness::cityField(), name) << fiveDigits(zip);
        } else {
            ASSERT_FALSE(harness::cityField().empty()) << fiveDigits(zip);
            ASSERT_EQ(harness::cityField()[0], name[0]) << fiveDigits(zip);
        }
    }
}

// The first record, in file order, whose state is the key's and whose name
// begins with the rest of the key, letters without regard to case; 0 if none.
std::int32_t firstMatchByScan(const DataFile& data, const std::string& key) {
    for (std::int32_t j = 1; j <= data.cityCount; ++j) {
        const char* record = data.bytes.data() + data.cityRecord(j);
        bool agrees = true;
        for (std::size_t k = 0; k < key.size() && agrees; ++k) agrees = folded(key[k]) == folded(record[k]);
        if (agrees) return j;
    }
    return 0;
}

TEST_F(BundledData, CityPrefixesFindTheFirstMatchOfAScan) {
    std::mt19937 random(20261220);
    auto below = [&](std::uint32_t n) { return static_cast<std::int32_t>(random() % n); };
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";

    std::vector<std::string> keys;
    for (int n = 0; n < 4000; ++n) {
        std::int32_t j = 1 + below(static_cast<std::uint32_t>(data.cityCount));
        std::string name = data.cityName(j);
        std::string stateText = data.cityState(j);
        switch (n % 4) {
            case 0:  // the whole name
                break;
            case 1:
            case 2:  // a prefix of it
                name.resize(static_cast<std::size_t>(1 + below(static_cast<std::uint32_t>(name.size()))));
                break;
            default:  // a state of the file and a few letters of chance
                name.assign(static_cast<std::size_t>(1 + below(3)), ' ');
                for (char& c : name) c = letters[below(27)];
                if (name[0] == ' ') name[0] = 'A';
                break;
        }
        if (name.empty()) continue;  // a record of spaces only
        keys.push_back(stateText + name);
    }
    for (const char* key : {"QQA", "ZZZ", "AAA", "NYZZZZZZ", "WYZZZZZZZZZZZZZZZZZZ"}) keys.push_back(key);

    int found = 0;
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        std::memcpy(state.stateText.data(), key.data(), 2);
        state.stateLength = 2;
        state.cityLength = static_cast<std::int16_t>(key.size() - 2);
        std::memcpy(state.cityText.data(), key.data() + 2, key.size() - 2);
        state.zipLength = 0;
        lookUpCity();
        const std::int32_t expected = firstMatchByScan(data, key);
        if (expected == 0) {
            ASSERT_EQ(cells(CityRow, 37, 51), NotFoundMessage);
            ASSERT_EQ(state.cityLength, 0);
            ASSERT_EQ(state.zipLength, 0);
            continue;
        }
        ++found;
        ASSERT_EQ(state.currentCityIndex, expected);
        ASSERT_EQ(harness::cityField(), data.cityName(expected));
        ASSERT_EQ(cells(CityRow, 37, 36 + state.cityLength), data.cityName(expected));
        ASSERT_EQ(harness::stateField(), key.substr(0, 2));
        ASSERT_EQ(harness::zipField(), fiveDigits(data.firstZipOf(expected)));
        ASSERT_EQ(cells(havrel::ZipRow, 37, 41), fiveDigits(data.firstZipOf(expected)));
        ASSERT_EQ(state.focus, FocusCity);
    }
    // Most keys are taken from records; the test would say little otherwise.
    EXPECT_GT(found, 3000);
}

}  // namespace
}  // namespace havrel
