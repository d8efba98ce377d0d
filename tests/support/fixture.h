// Makes keru.dat files for tests, byte by byte, so that broken ones can be
// made as easily as valid ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace havrel::fixture {

struct ZipRange {
    std::int32_t start;
    std::int32_t end;
    std::int32_t city;  // city record number, from 1
};

struct City {
    std::string state;     // two letters
    std::string name;      // up to 18 characters, padded with spaces
    std::int32_t zipIndex;  // zip range record number, from 1
};

// The exact bytes of a data file holding these records, counts included.
std::string dataFileBytes(const std::vector<ZipRange>& ranges, const std::vector<City>& cities);

// The three code bytes of a value, as a string.
std::string code(std::int32_t value);

// Writes bytes to a file; gives its path.
std::string writeFile(const std::string& path, const std::string& bytes);

// A fresh empty directory for one test, removed by removeTree.
std::string makeTempDir();
void removeTree(const std::string& path);

// Points state.dataFilePath and both counts at a data file, as start-up would,
// and takes the file as it is now as the one the counts are from.
void useDataFile(const std::string& path, std::int32_t zipCount, std::int32_t cityCount);

}  // namespace havrel::fixture
