// The floor of a lookup in the form, timed in the same process and over the
// same ZIP codes as BM_LookUpZip: open, one pread per probe, close.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "floors/floor_lookup.h"

namespace {

// The same spread of ZIP codes as BM_LookUpZip, found and not found alike.
std::vector<int> sampleZips() {
    std::vector<int> zips;
    for (int zip = 501; zip <= 99950; zip += 997) zips.push_back(zip);
    return zips;
}

void BM_FloorLookUpZip(benchmark::State& bench) {
    const int zipCount = floor_read_zip_count(HAVREL_BENCH_DATA);
    if (zipCount < 0) std::abort();
    const std::vector<int> zips = sampleZips();
    std::size_t i = 0;
    char record[23];
    for (auto _ : bench) {
        int found = floor_lookup_zip(HAVREL_BENCH_DATA, zipCount, zips[i++ % zips.size()], record);
        if (found < 0) std::abort();
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_FloorLookUpZip);

}  // namespace
