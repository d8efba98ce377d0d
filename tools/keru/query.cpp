#include "query.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "app/form_state.h"
#include "cp437.h"
#include "dump.h"
#include "names.h"
#include "postal/city_field.h"
#include "postal/code.h"
#include "postal/file_io.h"
#include "postal/locate.h"
#include "postal/search.h"

namespace keru {
namespace {

using havrel::state;

const char* dataPath() { return state.dataFilePath.data(); }

void fail(const std::string& query, const std::string& why) {
    std::fprintf(stderr, "keru: %s: %s\n", query.c_str(), why.c_str());
}

std::int32_t countAt(std::int32_t offset) {
    std::uint8_t code[havrel::CodeBytes] = {0, 0, 0};
    havrel::seekTo(state.dataFileHandle, offset);
    havrel::readBytes(state.dataFileHandle, code, havrel::CodeBytes);
    return havrel::codeValue(code);
}

// The 23 bytes of city record j; false if j names no record or the read fails.
bool readCityRecord(std::int32_t j, char (&record)[havrel::CityRecordBytes]) {
    if (j < 1 || j > state.cityRecordCount) return false;
    havrel::seekTo(state.dataFileHandle, havrel::cityRecordOffset(state.zipRecordCount, j));
    return havrel::readBytes(state.dataFileHandle, record, havrel::CityRecordBytes) == havrel::CityRecordBytes;
}

std::int32_t codeAt(const char* bytes) { return havrel::codeValue(reinterpret_cast<const std::uint8_t*>(bytes)); }

// Every ZIP code of each city record, read once for the first --all query.
const std::map<std::int32_t, std::vector<std::int32_t>>& zipsByCity() {
    static std::map<std::int32_t, std::vector<std::int32_t>> zips;
    static bool loaded = false;
    if (loaded) return zips;
    loaded = true;
    std::vector<char> table(static_cast<std::size_t>(state.zipRecordCount) * havrel::ZipRecordBytes);
    havrel::seekTo(state.dataFileHandle, havrel::zipRecordOffset(1));
    havrel::readBytes(state.dataFileHandle, table.data(), static_cast<std::int32_t>(table.size()));
    for (std::size_t at = 0; at < table.size(); at += havrel::ZipRecordBytes) {
        std::vector<std::int32_t>& list = zips[codeAt(&table[at + havrel::ZipCityIndexOffset])];
        for (std::int32_t zip = codeAt(&table[at + havrel::ZipRangeStartOffset]),
                          end = std::min(codeAt(&table[at + havrel::ZipRangeEndOffset]), havrel::MaxZipCode);
             zip <= end; ++zip)
            list.push_back(zip);
    }
    return zips;
}

}  // namespace

bool openForQueries(const std::string& path) {
    if (path.empty()) {
        havrel::LocateResult found = havrel::locateDataFile();
        if (found == havrel::LocateResult::NotFound)
            std::fprintf(stderr,
                         "keru: no %s in the current directory, on PATH, beside keru, in ../share/havrel from "
                         "keru, in $XDG_DATA_HOME/havrel or in $XDG_DATA_DIRS/havrel; name one with -f FILE\n",
                         havrel::DataFileName);
        if (found != havrel::LocateResult::Found) return false;
    } else if (path.size() + 1 > state.dataFilePath.size()) {
        fail(path, "path too long");
        return false;
    } else {
        std::memcpy(state.dataFilePath.data(), path.c_str(), path.size() + 1);
    }
    state.dataFileHandle = havrel::openReadOnly(dataPath());
    if (state.dataFileHandle < 0) {
        fail(dataPath(), std::strerror(errno));
        return false;
    }
    state.zipRecordCount = countAt(0);
    state.cityRecordCount = countAt(havrel::cityTableOffset(state.zipRecordCount));
    char problem[200];
    if (!havrel::checkDataFileShape(state.zipRecordCount, state.cityRecordCount,
                                    havrel::fileLength(state.dataFileHandle), problem, sizeof problem)) {
        fail(dataPath(), std::string("damaged data file: ") + problem);
        closeAfterQueries();
        return false;
    }
    return true;
}

void closeAfterQueries() {
    if (state.dataFileHandle >= 0) havrel::closeFile(state.dataFileHandle);
    state.dataFileHandle = -1;
}

bool queryZip(const std::string& zip, std::FILE* out) {
    if (zip.size() != 5 || !std::all_of(zip.begin(), zip.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        fail(zip, "not a five-digit ZIP code");
        return false;
    }
    havrel::Code cityIndex{};
    switch (havrel::searchZipRanges(havrel::encodeCode(std::stoi(zip)), cityIndex)) {
        case havrel::SearchOutcome::NotFound:
            fail(zip, "no such ZIP code");
            return false;
        case havrel::SearchOutcome::ReadFailed:
            fail(zip, std::string("cannot read ") + dataPath());
            return false;
        case havrel::SearchOutcome::Found:
            break;
    }
    char record[havrel::CityRecordBytes];
    if (!readCityRecord(havrel::codeValue(cityIndex.data()), record)) {
        fail(zip, std::string("its city record is missing from ") + dataPath());
        return false;
    }
    std::fprintf(out, "%s\n", csvRow(std::stoi(zip), record).c_str());
    return true;
}

bool queryCity(const std::string& stateText, const std::string& prefix, bool all, std::FILE* out) {
    std::string query = prefix.empty() ? stateText : stateText + " " + prefix;
    std::string problem;
    std::optional<std::string> typed = toCp437(prefix, problem);
    if (!typed) {
        fail(query, problem);
        return false;
    }
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (stateText.size() != 2 || !letter(stateText[0]) || !letter(stateText[1])) {
        fail(query, "a state is two letters");
        return false;
    }
    // Names are stored in capitals; raising the prefix also finds the
    // accented capitals that the search's own folding leaves alone. A full
    // name too long for the file is looked up as the file stores it.
    *typed = toCapitals(*typed);
    if (typed->size() > NameWidth) typed = shortenName(normaliseName(*typed));
    std::string key = stateText + *typed;

    std::int32_t match = 0;
    havrel::CityKey found{};
    havrel::Code zipIndex{};
    switch (havrel::searchCities(key.c_str(), static_cast<std::int16_t>(key.size()), match, found, zipIndex)) {
        case havrel::SearchOutcome::NotFound:
            fail(query, "no such city");
            return false;
        case havrel::SearchOutcome::ReadFailed:
            fail(query, std::string("cannot read ") + dataPath());
            return false;
        case havrel::SearchOutcome::Found:
            break;
    }
    char record[havrel::CityRecordBytes];
    if (!all) {
        if (havrel::readZipOfCity(zipIndex) != havrel::ZipOfCity::Found) {
            fail(query, std::string("its zip range record is missing from ") + dataPath());
            return false;
        }
        std::fprintf(out, "%s\n", csvRow(state.decodedValue, found.data()).c_str());
        return true;
    }
    // The matching records are one run in file order, starting at the match.
    for (std::int32_t j = match;
         readCityRecord(j, record) && havrel::compareNoCase(key.c_str(), record, static_cast<std::int16_t>(key.size())) == 0;
         ++j) {
        auto zips = zipsByCity().find(j);
        if (zips == zipsByCity().end()) continue;
        for (std::int32_t zip : zips->second) std::fprintf(out, "%s\n", csvRow(zip, record).c_str());
    }
    return true;
}

}  // namespace keru
