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
#include "names.h"
#include "output.h"
#include "spelling.h"
#include "zip_query.h"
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

// The first city record of state; false, having said so, when the file has none.
bool findState(const std::string& state, const std::string& query, std::int32_t& first) {
    std::int32_t probe = 0;
    havrel::CityKey found{};
    havrel::Code zipIndex{};
    switch (havrel::searchCities(file.reader, file.shape, state.c_str(), 2, probe, first, found, zipIndex)) {
        case havrel::SearchOutcome::NotFound:
            std::fprintf(stderr, "keru: no such state: %s\n", toCapitals(state).c_str());
            return false;
        case havrel::SearchOutcome::ReadFailed:
            fail(query, std::string("cannot read ") + dataPath());
            return false;
        case havrel::SearchOutcome::Found:
            break;
    }
    return true;
}

// The cities of state, from its first record on, that the typed prefix
// finds in any of its spellings, accents aside: the first, or with all
// every one with all its ZIP codes, in file order.
bool printSpelledOtherwise(const std::string& state, const std::string& typed, std::int32_t first, bool all,
                           const std::string& query, std::FILE* out) {
    ForgivingPrefix prefix = forgivingPrefix(typed);
    havrel::CityRecord record;
    bool any = false;
    for (std::int32_t j = first;
         readCityRecord(j, record) && havrel::compareNoCase(state.c_str(), record.data(), 2) == 0; ++j) {
        std::string_view name(record.data() + havrel::CityStateBytes, havrel::CityNameBytes);
        if (!matchesForgivingly(prefix, name)) continue;
        if (!all) {  // its first ZIP code, as the form's search gives it
            havrel::Code zipIndex{};
            std::copy_n(record.data() + havrel::CityZipIndexOffset, havrel::CodeBytes, zipIndex.begin());
            std::int32_t zip = 0;
            if (havrel::readZipOfCity(file.reader, file.shape, zipIndex, zip) != havrel::ZipOfCity::Found) {
                fail(query, std::string("its zip range record is missing from ") + dataPath());
                return false;
            }
            std::fprintf(out, "%s\n", resultRow(zip, record.data()).c_str());
            return true;
        }
        auto zips = zipsByCity().find(j);
        if (zips == zipsByCity().end()) continue;
        for (std::int32_t zip : zips->second) std::fprintf(out, "%s\n", resultRow(zip, record.data()).c_str());
        any = true;
    }
    if (!any) fail(query, "no such city");
    return any;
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
    std::optional<std::int32_t> code = parseZip(zip);
    if (!code) {
        fail(zip, "not a five-digit ZIP code");
        return false;
    }
    havrel::Code cityIndex{};
    std::int32_t probe = 0;
    switch (havrel::searchZipRanges(file.reader, file.shape, havrel::encodeCode(*code), probe, cityIndex)) {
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
    std::fprintf(out, "%s\n", resultRow(*code, record.data()).c_str());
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
    const std::string spelled = *typed;
    if (typed->size() > NameWidth) typed = shortenName(normaliseName(*typed));
    std::string key = stateText + *typed;
    std::int32_t firstOfState = 0;
    if (!findState(stateText, query, firstOfState)) return false;

    std::int32_t probe = 0;
    std::int32_t match = 0;
    havrel::CityKey found{};
    havrel::Code zipIndex{};
    switch (havrel::searchCities(file.reader, file.shape, key.c_str(), static_cast<std::int16_t>(key.size()), probe,
                                 match, found, zipIndex)) {
        case havrel::SearchOutcome::NotFound:
            return printSpelledOtherwise(stateText, spelled, firstOfState, all, query, out);
        case havrel::SearchOutcome::ReadFailed:
            fail(query, std::string("cannot read ") + dataPath());
            return false;
        case havrel::SearchOutcome::Found:
            break;
    }
    if (!all) {
        std::int32_t zip = 0;
        if (havrel::readZipOfCity(file.reader, file.shape, zipIndex, zip) != havrel::ZipOfCity::Found) {
            fail(query, std::string("its zip range record is missing from ") + dataPath());
            return false;
        }
        std::fprintf(out, "%s\n", resultRow(zip, found.data()).c_str());
        return true;
    }
    // Every city the name as typed finds is among those its spellings find.
    return printSpelledOtherwise(stateText, spelled, firstOfState, all, query, out);
}

bool queryZipPrefix(const std::string& prefix, std::FILE* out) {
    std::optional<ZipSpan> span = parseZipPrefix(prefix);
    if (!span) {
        fail(prefix, "not a ZIP prefix of one to five digits");
        return false;
    }
    // Every zip range record that meets the span, in file order: ascending
    // in a file that keru check passes.
    const std::uint8_t* table = file.bytes.data + havrel::zipRecordOffset(1);
    bool any = false;
    for (std::int32_t i = 0; i < file.shape.zipRecordCount; ++i) {
        const std::uint8_t* range = table + static_cast<std::size_t>(i) * havrel::ZipRecordBytes;
        std::int32_t first = std::max(codeAt(range + havrel::ZipRangeStartOffset), span->first);
        std::int32_t last = std::min(codeAt(range + havrel::ZipRangeEndOffset), span->last);
        if (first > last) continue;
        havrel::CityRecord record;
        if (!readCityRecord(codeAt(range + havrel::ZipCityIndexOffset), record)) {
            fail(prefix, std::string("a city record is missing from ") + dataPath());
            return false;
        }
        for (std::int32_t zip = first; zip <= last; ++zip)
            std::fprintf(out, "%s\n", resultRow(zip, record.data()).c_str());
        any = true;
    }
    if (!any) fail(prefix, "no ZIP code begins so");
    return any;
}

}  // namespace keru
