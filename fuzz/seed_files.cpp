/*
 * Builds the named data files that seeds and form inputs draw on, each list once on its first use,
 * and hands out references to them. damagedFiles derives its variants from the first entry of
 * seedFiles and takes the second as it is, so those two places are fixed. seedFileIndex turns a
 * name into its place in seedFiles, the number a form input carries in one byte.
 */
#include "seed_files.h"

#include <cstdlib>

#include "support/fixture.h"

namespace havrel::fuzz {
namespace {

using fixture::City;
using fixture::dataFileBytes;
using fixture::ZipRange;

std::string withName(const std::string& name) {
    return dataFileBytes({{501, 501, 1}, {90210, 90210, 2}}, {{"AA", "A", 1}, {"NY", name, 2}});
}

// Twelve cities, one ZIP code each; fewer drops the first ones, as a list
// rebuilt without them would: every record after them moves.
std::string islands(int dropped) {
    std::vector<ZipRange> ranges;
    std::vector<City> cities;
    for (int i = dropped; i < 12; ++i) {
        // ZIP code and letter follow i, the number follows n: C ISLAND at 01020 has number 3 in
        // islands(0) and number 1 in islands(2).
        int n = i - dropped + 1;
        ranges.push_back({1000 + 10 * i, 1000 + 10 * i, n});
        cities.push_back({"NY", std::string(1, static_cast<char>('A' + i)) + " ISLAND", n});
    }
    return dataFileBytes(ranges, cities);
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& seedFiles() {
    // Saved form inputs name a file by its place here, so a new entry belongs at the end; put in
    // earlier, it would change what those inputs mean. Names with a NUL need their length given,
    // or they would end there.
    static const std::vector<std::pair<std::string, std::string>> files{
        {"valid", dataFileBytes({{501, 501, 1}, {1001, 1005, 2}, {1010, 1013, 3}, {90210, 90212, 2}},
                                {{"MA", "AGAWAM", 3}, {"NY", "HOLTSVILLE", 1}, {"NY", "NEW YORK", 2}})},
        {"shorter", dataFileBytes({{501, 501, 1}, {90210, 90212, 2}}, {{"CA", "BEVERLY HILLS", 2}, {"NY", "HOLTSVILLE", 1}})},
        {"islands", islands(0)},
        {"islands-rebuilt", islands(2)},
        {"names-line-feeds", withName("A" + std::string(16, '\n'))},
        {"names-nul", withName(std::string("AB\0ZZ", 5))},
        {"names-escape", withName("\033[2J\033]2;X\007")},
        {"names-controls", withName(std::string("\x01\x08\x09\x0D\x1A\x7F\xFF", 7))},
        {"names-full", withName("NNNNNNNNNNNNNNNNNN")},
        {"names-state-controls", dataFileBytes({{90210, 90210, 1}}, {{std::string("\0\n", 2), "X", 1}})},
    };
    return files;
}

const std::vector<std::pair<std::string, std::string>>& damagedFiles() {
    static const std::vector<std::pair<std::string, std::string>> files = [] {
        const std::string valid = seedFiles()[0].second;
        std::string zeroZips = valid;
        zeroZips.replace(0, 3, fixture::code(0));
        std::string tooManyCities = valid;
        // Offset 45 is fixed to the layout of the valid file with its four ZIP ranges and has to
        // be worked out again if that file changes.
        tooManyCities.replace(9 * 5, 3, "\xAC\xAC\xAD");
        std::string spaces = valid;
        spaces.replace(0, 3, "   ");
        return std::vector<std::pair<std::string, std::string>>{
            {"valid", valid},
            {"no-zip-ranges", zeroZips},
            {"count-past-code", tooManyCities},
            {"count-not-code", spaces},
            {"short-by-one", valid.substr(0, valid.size() - 1)},
            {"empty", ""},
            {"bad-indexes", dataFileBytes({{1, 5, 9}}, {{"AA", "ONE", 4}})},
            {"shorter-list", seedFiles()[1].second},
        };
    }();
    return files;
}

std::size_t seedFileIndex(const std::string& name) {
    for (std::size_t i = 0; i < seedFiles().size(); ++i)
        if (seedFiles()[i].first == name) return i;
    // An unknown name stops the run, so no seed is written with a wrong number.
    std::abort();
}

}  // namespace havrel::fuzz
