/*
 * Builds data files as raw bytes and makes the global form state use them. Records are encoded
 * into a string, the string is written to disk, and useDataFile then opens that file, so it must
 * already exist. Resetting the form state afterwards would undo useDataFile.
 */
#include "support/fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/form_state.h"
#include "postal/code.h"
#include "postal/data_file.h"
#include "postal/file_io.h"

namespace havrel::fixture {

std::string code(std::int32_t value) {
    Code bytes = encodeCode(value);
    return std::string(bytes.begin(), bytes.end());
}

std::string dataFileBytes(const std::vector<ZipRange>& ranges, const std::vector<City>& cities) {
    // The count's three bytes and six spaces make nine, the length of one range record of three
    // codes.
    std::string out = code(static_cast<std::int32_t>(ranges.size())) + std::string(6, ' ');
    for (const ZipRange& r : ranges) out += code(r.start) + code(r.end) + code(r.city);
    out += code(static_cast<std::int32_t>(cities.size())) + std::string(20, ' ');
    for (const City& c : cities) {
        std::string name = c.name;
        // resize cuts a longer name as well as padding a shorter one, so the record length stays
        // fixed.
        name.resize(CityNameBytes, ' ');
        std::string st = c.state;
        st.resize(CityStateBytes, ' ');
        out += st + name + code(c.zipIndex);
    }
    return out;
}

std::string writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "havrel-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real directory name
    // afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void removeTree(const std::string& path) {
    // With an error code remove_all reports failure without throwing, so cleanup cannot fail a
    // test.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void useDataFile(const std::string& path, std::int32_t zipCount, std::int32_t cityCount) {
    // The extra byte is the terminating null, which the memcpy below copies too.
    if (path.size() + 1 > state.dataFilePath.size()) throw std::runtime_error("path too long");
    std::memcpy(state.dataFilePath.data(), path.c_str(), path.size() + 1);
    state.zipRecordCount = zipCount;
    state.cityRecordCount = cityCount;
    // As start-up would: this file, as it is now, is the one the counts are from.
    state.dataFileHandle = openReadOnly(state.dataFilePath.data());
    rememberDataFile();
    closeFile(state.dataFileHandle);
}

}  // namespace havrel::fixture
