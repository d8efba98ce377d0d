// Runs the fuzz target over a fixed, seeded set of damaged data files, so
// that every test run covers what the fuzzer would try first.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::uint32_t next(std::uint32_t& seed) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

void run(const std::string& query, const std::string& file) {
    std::string input = query + file;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main() {
    using havrel::fixture::City;
    using havrel::fixture::ZipRange;
    const std::string valid = havrel::fixture::dataFileBytes(
        {{501, 501, 1}, {1001, 1005, 2}, {1010, 1013, 3}, {90210, 90212, 2}},
        {{"MA", "AGAWAM", 3}, {"NY", "HOLTSVILLE", 1}, {"NY", "NEW YORK", 2}});
    const std::string queries[] = {"00501NYNEW Y", "90210MAAGAW1", "99999ZZZZZZZ", std::string(12, '\0')};
    int runs = 0;
    for (const std::string& query : queries) {
        // Every truncation, then bytes changed at random.
        for (std::size_t length = 0; length <= valid.size(); ++length, ++runs) run(query, valid.substr(0, length));
        std::uint32_t seed = 2463534242u;
        for (int i = 0; i < 3000; ++i, ++runs) {
            std::string damaged = valid;
            int changes = 1 + static_cast<int>(next(seed) % 4);
            for (int c = 0; c < changes; ++c)
                damaged[next(seed) % damaged.size()] = static_cast<char>(next(seed) & 0xFF);
            run(query, damaged);
        }
    }
    std::printf("fuzz smoke: %d inputs, no fault\n", runs);
    return 0;
}
