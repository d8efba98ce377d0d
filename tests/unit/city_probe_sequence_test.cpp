// Where the city search leaves the browse position. After a search that
// found nothing the position is the last record probed, and browsing goes on
// from there; so the search must follow its fixed probe sequence exactly,
// including the slot past the last record that even record counts reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/form_state.h"
#include "console/keyboard.h"
#include "form/geometry.h"
#include "postal/code.h"
#include "postal/lookups.h"
#include "support/fixture.h"
#include "support/form_harness.h"
#include "support/form_on_file.h"

namespace havrel {
namespace {

// The probe sequence written out as the lookup is described: step N2 / 2 + 1,
// the probe starting there; each pass reads the 20 key bytes of the probed
// slot (a read past the last record delivers nothing and leaves the buffer
// as it was), compares, moves by step / 2 (up when the key sorts after),
// takes step / 2 off the step, and stops after the pass with step 1.
struct ModelEnd {
    std::int32_t position;  // where the probe ends
    std::int32_t match;     // the last record that matched, 0 for none
};

ModelEnd modelSearch(const std::vector<std::string>& keys, const std::string& key) {
    auto count = static_cast<std::int32_t>(keys.size());
    std::int32_t step = count / 2 + 1;
    std::int32_t current = step;
    std::int32_t match = 0;
    std::string buffer(CityKeyBytes, '\0');
    bool lastPass = false;
    while (!lastPass) {
        if (step == 1) lastPass = true;
        std::int32_t previous = current;
        if (current >= 1 && current <= count) buffer = keys[static_cast<std::size_t>(current - 1)];
        std::int16_t order = compareNoCase(key.data(), buffer.data(), static_cast<std::int16_t>(key.size()));
        if (order == 0) match = current;
        current = order > 0 ? previous + step / 2 : previous - step / 2;
        step -= step / 2;
    }
    return {current, match};
}

// 40 cities over three states, in file order.
std::vector<fixture::City> sortedCities(std::int32_t count) {
    static const char* const Names[] = {
        "ABBOT", "ACTON", "ADAMS", "ALBA", "ALBANY", "ALTON", "AVON", "BAKER", "BATH", "BERLIN",
        "BOW", "CAIRO", "CANTON", "DOVER", "EDEN", "ELM", "ESSEX", "FAIRFAX", "GRAFTON", "HOPE",
        "ACME", "BANGOR", "BELFAST", "CALAIS", "DERBY", "EXETER", "LYNN", "SALEM", "TROY", "UNION",
        "ALPINE", "BRISTOL", "CLIFTON", "DAYTON", "GENEVA", "MILAN", "NAPLES", "PARIS", "ROME", "YORK"};
    std::vector<fixture::City> cities;
    for (std::int32_t i = 0; i < count; ++i) {
        const char* st = i < 20 ? "MA" : i < 30 ? "ME" : "NY";
        cities.push_back({st, Names[i], i + 1});
    }
    return cities;
}

std::vector<fixture::ZipRange> rangesFor(std::int32_t count) {
    std::vector<fixture::ZipRange> ranges;
    for (std::int32_t i = 1; i <= count; ++i) ranges.push_back({1000 * i, 1000 * i + 9, i});
    return ranges;
}

std::string keyOf(const fixture::City& city) { return harness::padded(city.state + city.name, CityKeyBytes); }

class CityProbeSequence : public harness::FormOnFile {};

TEST_F(CityProbeSequence, PositionFollowsTheWrittenSequenceForEveryPrefix) {
    for (std::int32_t count = 1; count <= 40; ++count) {
        SCOPED_TRACE(count);
        const std::vector<fixture::City> cities = sortedCities(count);
        std::vector<std::string> keys;
        for (const auto& city : cities) keys.push_back(keyOf(city));
        openForm(rangesFor(count), cities);

        // Every prefix of every name; each with its last letter raised, which
        // sorts between records or after them all; and states before, between
        // and after those of the file.
        std::vector<std::pair<std::string, std::string>> queries;
        for (const auto& city : cities) {
            for (std::size_t n = 1; n <= city.name.size(); ++n) {
                std::string prefix = city.name.substr(0, n);
                queries.push_back({city.state, prefix});
                prefix.back() = static_cast<char>(prefix.back() + 1);
                queries.push_back({city.state, prefix});
            }
        }
        for (const char* st : {"AA", "MB", "MZ", "ZZ"}) queries.push_back({st, "A"});

        for (const auto& [st, prefix] : queries) {
            harness::freshForm();
            fixture::useDataFile(path, count, count);
            harness::type("\t\t" + st + prefix + "\r");
            ModelEnd model = modelSearch(keys, st + prefix);
            if (model.match != 0) {
                ASSERT_EQ(state.currentCityIndex, model.match) << st << " " << prefix;
                ASSERT_EQ(harness::cityField(), cities[static_cast<std::size_t>(model.match - 1)].name);
            } else {
                ASSERT_EQ(state.currentCityIndex, model.position) << st << " " << prefix;
                ASSERT_EQ(state.cityLength, 0) << st << " " << prefix;
            }
        }
    }
}

// A city lookup that finds nothing, then a zip lookup that finds nothing
// (which leaves the zip field complete), then Next: the record after the
// last probe is shown.
TEST_F(CityProbeSequence, BrowsingAfterANotFoundCityGoesOnFromTheLastProbe) {
    // Records 1 to 8 of state PA; "PAX" sorts after 7 and before 8 (a
    // lower-case name sorts by its capitals), so the probes are 5, 7, 8, 7.
    const std::vector<fixture::City> cities = {
        {"PA", "ALLENTOWN", 1}, {"PA", "BUTLER", 2}, {"PA", "CHESTER", 3}, {"PA", "DUBOIS", 4},
        {"PA", "ERIE", 5},      {"PA", "FRANKLIN", 6}, {"PA", "GREENSBURG", 7}, {"PB", "HANOVER", 8}};
    openForm(rangesFor(8), cities);
    harness::type("\t\tPAX\r");
    EXPECT_EQ(harness::cells(CityRow, 37, 51), "MATCH NOT FOUND");
    EXPECT_EQ(state.currentCityIndex, 7);
    harness::pressExtended(console::scan::F10);
    harness::type("50000");
    EXPECT_EQ(harness::cells(CityRow, 37, 51), "MATCH NOT FOUND");
    EXPECT_EQ(state.zipLength, 5);
    harness::pressExtended(console::scan::PageDown);
    EXPECT_EQ(state.currentCityIndex, 8);
    EXPECT_EQ(harness::cityField(), "HANOVER");
    EXPECT_EQ(harness::stateField(), "PB");
    EXPECT_EQ(harness::zipField(), "08000");
}

}  // namespace
}  // namespace havrel
