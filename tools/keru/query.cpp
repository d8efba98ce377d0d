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
#include <optional>
#include <vector>

#include "cp437.h"
#include "echo.h"
#include "files.h"
#include "mapped.h"
#include "names.h"
#include "output.h"
#include "spelling.h"
#include "zip_query.h"
#include "postal/data_format.h"
#include "postal/data_reader.h"
#include "postal/data_shape.h"
#include "postal/file_io.h"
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

std::string dataPath() { return echoed(file.path); }

void say(const std::string& line) {
    Output& err = standardError();
    put(err, "keru: ");
    put(err, line);
    put(err, '\n');
}

// A query that found nothing, named as it was given (escaped and cut).
void fail(const std::string& query, const std::string& why) { say(echoed(query) + ": " + why); }

// The path of a candidate that opens as a regular file, kept by walkSearchPathInto's callback.
// A FIFO, a device or a directory is passed over like a missing file.
bool opensAsFile(const char* candidate) {
    bool notRegular = false;
    int fd = havrel::openRegularFile(candidate, notRegular);
    if (fd < 0) return false;
    ::close(fd);
    return true;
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

// A run of ZIP codes of one city record, as --all lists them.
struct CityZips {
    std::int32_t city;
    std::int32_t start;
    std::int32_t end;  // inclusive
};

// Every zip range record as --all lists it, by city record and then in file
// order, gathered once for the first --all query. Each range is bounded by
// the ZIP codes themselves and by the records before it: a ZIP code that an
// earlier record already covers is not listed again, so that whatever a
// damaged file's ranges say, no more than the 100000 ZIP codes come out and
// the list takes no more memory than the file's own records.
const std::vector<CityZips>& zipsByCity() {
    static std::vector<CityZips> zips;
    static bool loaded = false;
    if (loaded) return zips;
    loaded = true;
    zips.reserve(static_cast<std::size_t>(file.shape.zipRecordCount));
    std::int32_t next = 0;  // the lowest ZIP code no record has covered yet
    for (std::int32_t i = 1; i <= file.shape.zipRecordCount; ++i) {
        const std::uint8_t* record = file.bytes.data + havrel::zipRecordOffset(i);
        std::int32_t start = std::max(codeAt(record + havrel::ZipRangeStartOffset), next);
        std::int32_t end = std::min(codeAt(record + havrel::ZipRangeEndOffset), havrel::MaxZipCode);
        if (start > end) continue;
        zips.push_back({codeAt(record + havrel::ZipCityIndexOffset), start, end});
        next = end + 1;
    }
    std::stable_sort(zips.begin(), zips.end(), [](const CityZips& a, const CityZips& b) { return a.city < b.city; });
    return zips;
}

// The first city record of state; false, having said so, when the file has none.
bool findState(const std::string& state, const std::string& query, std::int32_t& first) {
    std::int32_t probe = 0;
    havrel::CityKey found{};
    havrel::Code zipIndex{};
    switch (havrel::searchCities(file.reader, file.shape, state.c_str(), 2, probe, first, found, zipIndex)) {
        case havrel::SearchOutcome::NotFound:
            say("no such state: " + echoed(toCapitals(state)));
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
                           const std::string& query, Output& out) {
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
            putRecord(out, zip, record.data());
            return true;
        }
        const std::vector<CityZips>& zips = zipsByCity();
        auto run = std::lower_bound(zips.begin(), zips.end(), j,
                                    [](const CityZips& each, std::int32_t city) { return each.city < city; });
        if (run == zips.end() || run->city != j) continue;
        for (; run != zips.end() && run->city == j; ++run)
            for (std::int32_t zip = run->start; zip <= run->end; ++zip) putRecord(out, zip, record.data());
        any = true;
    }
    if (!any) fail(query, "no such city");
    return any;
}

}  // namespace

bool openForQueries(const std::string& path) {
    file.path = path;
    if (path.empty() && !findDataFile(file.path)) {
        say(std::string("no ") + havrel::DataFileName +
            " in the current directory, on PATH, beside keru, in ../share/havrel from keru, in "
            "$XDG_DATA_HOME/havrel or in $XDG_DATA_DIRS/havrel; name one with -f FILE");
        return false;
    }
    std::int64_t length = 0;
    std::string problem;
    int fd = openDataFile(file.path, length, problem);
    if (fd < 0) {
        say(problem);
        return false;
    }
    // Mapped once; the searches then read it without a system call. An empty
    // file cannot be mapped and is refused by the shape check below.
    if (length > 0) {
        file.mapping = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, fd, 0);
        if (file.mapping == MAP_FAILED) {
            fail(file.path, std::strerror(errno));
            ::close(fd);
            return false;
        }
        file.bytes = {static_cast<const std::uint8_t*>(file.mapping), length};
    } else {
        file.bytes = {nullptr, 0};
    }
    ::close(fd);
    // A file cut short while it is read ends keru with this line (mapped.h).
    watchMapping(file.mapping == MAP_FAILED ? nullptr : file.mapping, static_cast<std::size_t>(length),
                 "keru: " + dataPath() + ": the data file changed while it was read\n");
    file.reader = havrel::memoryReader(file.bytes);
    havrel::DataFault fault;
    if (!havrel::readDataShape(file.reader, file.bytes.size, file.shape, fault)) {
        fail(file.path, std::string("damaged data file: ") + fault.text.data());
        closeAfterQueries();
        return false;
    }
    return true;
}

void closeAfterQueries() {
    if (file.mapping != MAP_FAILED) {
        unwatchMapping(file.mapping);
        ::munmap(file.mapping, static_cast<std::size_t>(file.bytes.size));
    }
    file.mapping = MAP_FAILED;
    file.bytes = {nullptr, 0};
}

const char* queryFilePath() { return file.path.c_str(); }

void forEachCityRecord(void (*each)(const std::uint8_t* record)) {
    for (std::int32_t j = 1; j <= file.shape.cityRecordCount; ++j)
        each(file.bytes.data + havrel::cityRecordOffset(file.shape.zipRecordCount, j));
}

bool queryZip(const std::string& zip, Output& out) {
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
    putRecord(out, *code, record.data());
    return true;
}

bool queryCity(const std::string& stateText, const std::string& prefix, bool all, Output& out) {
    // The query as a message names it, made only for a message.
    auto named = [&] { return prefix.empty() ? stateText : stateText + " " + prefix; };
    std::string problem;
    std::optional<std::string> typed = queryToCp437(prefix, problem);
    if (!typed) {
        fail(named(), problem);
        return false;
    }
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (stateText.size() != 2 || !letter(stateText[0]) || !letter(stateText[1])) {
        fail(named(), "a state is two letters");
        return false;
    }
    // Names are stored in capitals; raising the prefix also finds the
    // accented capitals that the search's own folding leaves alone. A full
    // name too long for the file is looked up as the file stores it.
    raiseToCapitals(*typed);
    std::string shortened;
    if (typed->size() > NameWidth) shortened = shortenName(normaliseName(*typed));
    const std::string& stored = typed->size() > NameWidth ? shortened : *typed;
    static_assert(NameWidth == havrel::CityNameBytes, "a shortened name fills at most a record's name");
    std::array<char, havrel::CityKeyBytes + 1> key{};  // ends in a zero byte
    const std::size_t storedLength = std::min(stored.size(), std::size_t{havrel::CityNameBytes});
    std::memcpy(key.data(), stateText.data(), havrel::CityStateBytes);
    std::memcpy(key.data() + havrel::CityStateBytes, stored.data(), storedLength);
    const auto keyLength = static_cast<std::int16_t>(havrel::CityStateBytes + storedLength);

    std::int32_t probe = 0;
    std::int32_t match = 0;
    havrel::CityKey found{};
    havrel::Code zipIndex{};
    const havrel::SearchOutcome outcome = havrel::searchCities(
        file.reader, file.shape, key.data(), keyLength, probe, match, found, zipIndex);
    if (outcome == havrel::SearchOutcome::ReadFailed) {
        fail(named(), std::string("cannot read ") + dataPath());
        return false;
    }
    // What the form's search finds needs no second search: a batch of
    // queries that all find their city costs one search each. A key begins
    // with its state, so a state the file lacks always comes here as not
    // found, and is named below.
    if (!all && outcome == havrel::SearchOutcome::Found) {
        std::int32_t zip = 0;
        if (havrel::readZipOfCity(file.reader, file.shape, zipIndex, zip) != havrel::ZipOfCity::Found) {
            fail(named(), std::string("its zip range record is missing from ") + dataPath());
            return false;
        }
        putRecord(out, zip, found.data());
        return true;
    }
    const std::string query = named();
    std::int32_t firstOfState = 0;
    if (!findState(stateText, query, firstOfState)) return false;
    // Every city the name as typed finds is among those its spellings find.
    return printSpelledOtherwise(stateText, *typed, firstOfState, all, query, out);
}

bool queryZipPrefix(const std::string& prefix, Output& out) {
    std::optional<ZipSpan> span = parseZipPrefix(prefix);
    if (!span) {
        fail(prefix, "not a ZIP prefix of one to five digits");
        return false;
    }
    // Every zip range record that meets the span, in file order: ascending
    // in a file that keru check passes. As for --all, a ZIP code that an
    // earlier record already covered is not listed again, so that a damaged
    // file's ranges give no more rows than the span holds.
    const std::uint8_t* table = file.bytes.data + havrel::zipRecordOffset(1);
    bool any = false;
    std::int32_t next = span->first;  // the lowest ZIP code of the span no record has covered yet
    for (std::int32_t i = 0; i < file.shape.zipRecordCount; ++i) {
        const std::uint8_t* range = table + static_cast<std::size_t>(i) * havrel::ZipRecordBytes;
        std::int32_t first = std::max(codeAt(range + havrel::ZipRangeStartOffset), next);
        std::int32_t last = std::min(codeAt(range + havrel::ZipRangeEndOffset), span->last);
        if (first > last) continue;
        next = last + 1;
        havrel::CityRecord record;
        if (!readCityRecord(codeAt(range + havrel::ZipCityIndexOffset), record)) {
            fail(prefix, std::string("a city record is missing from ") + dataPath());
            return false;
        }
        for (std::int32_t zip = first; zip <= last; ++zip)
            putRecord(out, zip, record.data());
        any = true;
    }
    if (!any) fail(prefix, "no ZIP code begins so");
    return any;
}

}  // namespace keru
