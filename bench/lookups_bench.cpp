// What a user waits for: a lookup of each kind on the bundled US data, a
// browse step, and the five keys of a ZIP code through the main loop, with
// every screen write they make. The data file is read through the operating
// system's cache, as it is after the first lookup of a session.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/keyboard.h"
#include "console/mouse_driver.h"
#include "console/screen.h"
#include "postal/locate.h"
#include "postal/lookups.h"

namespace {

using havrel::state;

void openForm() {
    state = havrel::FormState{};
    havrel::console::clearKeys();
    havrel::console::uninstallMouseDriver();
    havrel::console::resetScreen();
    havrel::startForm();
    std::snprintf(state.dataFilePath.data(), state.dataFilePath.size(), "%s", HAVREL_BENCH_DATA);
    if (havrel::readDataFileCounts() != havrel::LocateResult::Found) std::abort();
}

// ZIP codes spread over the whole range, found and not found alike.
std::vector<int> sampleZips() {
    std::vector<int> zips;
    for (int zip = 501; zip <= 99950; zip += 997) zips.push_back(zip);
    return zips;
}

void setZip(int zip) {
    std::snprintf(state.zipText.data(), state.zipText.size(), "%05d", zip);
    state.zipLength = 5;
}

void BM_LookUpZip(benchmark::State& bench) {
    openForm();
    const std::vector<int> zips = sampleZips();
    std::size_t i = 0;
    for (auto _ : bench) {
        setZip(zips[i++ % zips.size()]);
        havrel::lookUpZip();
        benchmark::DoNotOptimize(state.cityLength);
    }
}
BENCHMARK(BM_LookUpZip);

void BM_LookUpCity(benchmark::State& bench) {
    openForm();
    const char* queries[][2] = {{"NY", "NEW Y"}, {"CA", "SAN"}, {"TX", "HOUS"}, {"AK", "A"}, {"WY", "Z"}, {"MA", "BOS"}};
    std::size_t i = 0;
    for (auto _ : bench) {
        const auto& q = queries[i++ % std::size(queries)];
        std::memcpy(state.stateText.data(), q[0], 2);
        state.stateLength = 2;
        state.cityLength = static_cast<std::int16_t>(std::strlen(q[1]));
        std::memcpy(state.cityText.data(), q[1], static_cast<std::size_t>(state.cityLength));
        havrel::lookUpCity();
        benchmark::DoNotOptimize(state.zipLength);
    }
}
BENCHMARK(BM_LookUpCity);

void BM_BrowseNext(benchmark::State& bench) {
    openForm();
    setZip(501);
    for (auto _ : bench) {
        if (state.currentCityIndex >= state.cityRecordCount) state.currentCityIndex = 0;
        havrel::browseNext();
        benchmark::DoNotOptimize(state.cityLength);
    }
}
BENCHMARK(BM_BrowseNext);

void BM_TypeZipThroughTheLoop(benchmark::State& bench) {
    openForm();
    for (auto _ : bench) {
        for (char digit : {'9', '0', '2', '1', '0'}) havrel::console::pushKey(static_cast<std::uint8_t>(digit));
        while (havrel::console::pendingKeys() > 0) havrel::runPass();
        benchmark::DoNotOptimize(state.cityLength);
    }
    bench.counters["resident_state_bytes"] = sizeof(havrel::FormState);
}
BENCHMARK(BM_TypeZipThroughTheLoop);

}  // namespace
