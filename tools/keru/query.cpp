#include "query.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "cp437.h"
#include "dump.h"
#include "names.h"
#include "postal/data_format.h"
#include "postal/data_reader.h"
#include "postal/data_shape.h"
#include "postal/search.h"
#include "postal/search_path.h"

namespace keru {
namespace {

// The data file as mapped once for a whole batch of queries.
struct QueryFile {
    std::string path;
    void* mapping = MAP_FAILED;
    havrel::DataBytes bytes{nullptr, 0};
    havrel::DataReader reader{};
    havrel::DataShape shape{};
};
QueryFile file;

const char* dataPath() { return file.path.c_str(); }

void fail(const std::string& query, const std::string& why) {
    std::fprintf(stderr, "keru: %s: %s\n", query.c_str(), why.c_str());
}

// The path of a candidate that opens as a regular file, kept by walkSearchPathInto's callback.
bool opensAsFile(const char* candidate) {
    struct stat info {};
    return ::stat(candidate, &info) == 0 && !S_ISDIR(info.st_mode) && ::access(candidate, R_OK) == 0;
}

// keru.dat where the form looks for it, in the same order (one walk for both).
bool findDataFile(std::string& found) {
    static std::array<char, PATH_MAX> candidate;
    if (!havrel::findDataFileInto(candidate.data(), candidate.size(), opensAsFile)) return false;
    found = candidate.data();
    return true;
}

// The 23 bytes of city record j; false if j names no record or the read fails.
bool readCityRecord(std::int32_t j, havrel::CityRecord& record) {
    return havrel::readCityRecord(file.reader, file.shape, j, record);
}

std::int32_t codeAt(const std::uint8_t* bytes) { return havrel::codeValue(bytes); }

// Every ZIP code of each city record, gathered once for the first --all query.
const std::map<std::int32_t, std::vector<std::int32_t>>& zipsByCity() {
    static std::map<std::int32_t, std::vector<std::int32_t>> zips;
    static bool loaded = false;
    if (loaded) return zips;
    loaded = true;
    const std::uint8_t* table = file.bytes.data + havrel::zipRecordOffset(1);
    const std::size_t size = static_cast<std::size_t>(file.shape.zipRecordCount) * havrel::ZipRecordBytes;
    for (std::size_t at = 0; at < size; at += havrel::ZipRecordBytes) {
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
    file.path = path;
    if (path.empty() && !findDataFile(file.path)) {
        std::fprintf(stderr,
                     "keru: no %s in the current directory, on PATH, beside keru, in ../share/havrel from "
                     "keru, in $XDG_DATA_HOME/havrel or in $XDG_DATA_DIRS/havrel; name one with -f FILE\n",
                     havrel::DataFileName);
        return false;
    }
    int fd = ::open(dataPath(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        fail(dataPath(), std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        fail(dataPath(), std::strerror(EISDIR));
        ::close(fd);
        return false;
    }
    // Mapped once; the searches then read it without a system call. An empty
    // file cannot be mapped and is refused by the shape check below.
    if (info.st_size > 0) {
        file.mapping = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (file.mapping == MAP_FAILED) {
            fail(dataPath(), std::strerror(errno));
            ::close(fd);
            return false;
        }
        file.bytes = {static_cast<const std::uint8_t*>(file.mapping), info.st_size};
    } else {
        file.bytes = {nullptr, 0};
    }
    ::close(fd);
    file.reader = havrel::memoryReader(file.bytes);
    havrel::DataFault fault;
    if (!havrel::readDataShape(file.reader, file.bytes.size, file.shape, fault)) {
        fail(dataPath(), std::string("damaged data file: ") + fault.text.data());
        closeAfterQueries();
        return false;
    }
    return true;
}

void closeAfterQueries() {
    if (file.mapping != MAP_FAILED) ::munmap(file.mapping, static_cast<std::size_t>(file.bytes.size));
    file.mapping = MAP_FAILED;
    file.bytes = {nullptr, 0};
}

const char* queryFilePath() { return dataPath(); }

void forEachCityRecord(void (*each)(const std::uint8_t* record)) {
    for (std::int32_t j = 1; j <= file.shape.cityRecordCount; ++j)
        each(file.bytes.data + havrel::cityRecordOffset(file.shape.zipRecordCount, j));
}

bool queryZip(const std::string& zip, std::FILE* out) {
    if (zip.size() != 5 || !std::all_of(zip.begin(), zip.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        fail(zip, "not a five-digit ZIP code");
        return false;
    }
    havrel::Code cityIndex{};
    std::int32_t probe = 0;
    switch (havrel::searchZipRanges(file.reader, file.shape, havrel::encodeCode(std::stoi(zip)), probe, cityIndex)) {
        case havrel::SearchOutcome::NotFound:
            fail(zip, "no such ZIP code");
            return false;
        case havrel::SearchOutcome::ReadFailed:
            fail(zip, std::string("cannot read ") + dataPath());
            return false;
        case havrel::SearchOutcome::Found:
            break;
    }
    havrel::CityRecord record;
    if (!readCityRecord(havrel::codeValue(cityIndex.data()), record)) {
        fail(zip, std::string("its city record is missing from ") + dataPath());
        return false;
    }
    std::fprintf(out, "%s\n", csvRow(std::stoi(zip), record.data()).c_str());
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

    std::int32_t probe = 0;
    std::int32_t match = 0;
    havrel::CityKey found{};
    havrel::Code zipIndex{};
    switch (havrel::searchCities(file.reader, file.shape, key.c_str(), static_cast<std::int16_t>(key.size()), probe,
                                 match, found, zipIndex)) {
        case havrel::SearchOutcome::NotFound:
            fail(query, "no such city");
            return false;
        case havrel::SearchOutcome::ReadFailed:
            fail(query, std::string("cannot read ") + dataPath());
            return false;
        case havrel::SearchOutcome::Found:
            break;
    }
    havrel::CityRecord record;
    if (!all) {
        std::int32_t zip = 0;
        if (havrel::readZipOfCity(file.reader, file.shape, zipIndex, zip) != havrel::ZipOfCity::Found) {
            fail(query, std::string("its zip range record is missing from ") + dataPath());
            return false;
        }
        std::fprintf(out, "%s\n", csvRow(zip, found.data()).c_str());
        return true;
    }
    // The matching records are one run in file order, starting at the match.
    for (std::int32_t j = match;
         readCityRecord(j, record) &&
         havrel::compareNoCase(key.c_str(), record.data(), static_cast<std::int16_t>(key.size())) == 0;
         ++j) {
        auto zips = zipsByCity().find(j);
        if (zips == zipsByCity().end()) continue;
        for (std::int32_t zip : zips->second) std::fprintf(out, "%s\n", csvRow(zip, record.data()).c_str());
    }
    return true;
}

}  // namespace keru
