#include "query.h"

#include <fcntl.h>
#include <signal.h>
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

#include "console/cp437.h"
#include "cp437.h"
#include "csv.h"
#include "echo.h"
#include "files.h"
#include "names.h"
#include "postal/data_format.h"
#include "postal/data_reader.h"
#include "postal/data_shape.h"
#include "postal/file_io.h"
#include "postal/search.h"
#include "postal/search_path.h"

#ifndef HAVREL_DATA_DIR
#define HAVREL_DATA_DIR "/usr/local/share/havrel"
#endif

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

// A mapped file cut short while it is read (truncated in place rather than
// replaced) makes the next read of a page past its new end raise SIGBUS.
// That ends keru with one line and status 1, like any other unreadable
// file, rather than with a crash; the line is made when the file is mapped.
std::array<char, 512> changedMessage{};
std::size_t changedLength = 0;

void fileChanged(int) {
    // Standard output holds only whole rows; they are dropped with the rest.
    (void)!::write(STDERR_FILENO, changedMessage.data(), changedLength);
    ::_exit(1);
}

void catchTheFileChanging(const std::string& shown) {
    std::string line = "keru: " + shown.substr(0, changedMessage.size() - 64) + ": the data file changed while it was read\n";
    std::memcpy(changedMessage.data(), line.data(), line.size());
    changedLength = line.size();
    struct sigaction handler {};
    handler.sa_handler = fileChanged;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGBUS, &handler, nullptr);
}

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

bool tryInDirectory(const std::string& directory, std::string& found) {
    std::string candidate = directory + "/" + havrel::DataFileName;
    if (!opensAsFile(candidate.c_str())) return false;
    found = candidate;
    return true;
}

// keru.dat where the form looks for it: the current directory, every PATH
// element, beside keru, the installed data directory.
bool findDataFile(std::string& found) {
    if (opensAsFile(havrel::DataFileName)) {
        found = havrel::DataFileName;
        return true;
    }
    static std::array<char, PATH_MAX> candidate;
    if (havrel::walkSearchPathInto(std::getenv("PATH"), havrel::HostPathSyntax, candidate.data(), candidate.size(),
                                   opensAsFile)) {
        found = candidate.data();
        return true;
    }
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        if (char* slash = std::strrchr(exe, '/'); slash && tryInDirectory(std::string(exe, slash), found)) return true;
    }
    return tryInDirectory(HAVREL_DATA_DIR, found);
}

// The 23 bytes of city record j; false if j names no record or the read fails.
bool readCityRecord(std::int32_t j, havrel::CityRecord& record) {
    return havrel::readCityRecord(file.reader, file.shape, j, record);
}

std::int32_t codeAt(const std::uint8_t* bytes) { return havrel::codeValue(bytes); }

// Code page 437 bytes of a record as UTF-8, quoted as csvField would quote
// them. A byte below 32 or 127, which no valid file holds, comes out as
// U+FFFD, as toUtf8 has it.
void putCsvText(Output& out, std::string_view cp437) {
    std::array<char, 3 * havrel::CityKeyBytes> utf8;
    std::size_t length = 0;
    bool quote = false;
    for (char ch : cp437) {
        auto byte = static_cast<unsigned char>(ch);
        char32_t cp = byte >= 0x80 ? havrel::console::cp437ToUnicode(byte) : byte >= 0x20 && byte < 0x7F ? byte : 0xFFFD;
        if (cp < 0x80) {
            utf8[length++] = static_cast<char>(cp);
            quote = quote || cp == ',' || cp == '"';
        } else if (cp < 0x800) {
            utf8[length++] = static_cast<char>(0xC0 | (cp >> 6));
            utf8[length++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            utf8[length++] = static_cast<char>(0xE0 | (cp >> 12));
            utf8[length++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8[length++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    if (!quote) {
        put(out, std::string_view(utf8.data(), length));
        return;
    }
    put(out, '"');
    for (std::size_t k = 0; k < length; ++k) {
        if (utf8[k] == '"') put(out, '"');
        put(out, utf8[k]);
    }
    put(out, '"');
}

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

}  // namespace

bool openForQueries(const std::string& path) {
    file.path = path;
    if (path.empty() && !findDataFile(file.path)) {
        say(std::string("no ") + havrel::DataFileName + " in the current directory, on PATH, beside keru or in " +
            HAVREL_DATA_DIR + "; name one with -f FILE");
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
    catchTheFileChanging(dataPath());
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
    if (file.mapping != MAP_FAILED) ::munmap(file.mapping, static_cast<std::size_t>(file.bytes.size));
    file.mapping = MAP_FAILED;
    file.bytes = {nullptr, 0};
}

void putRecord(Output& out, std::int32_t zip, const char* cityRecord) {
    std::array<char, 8> digits{};
    for (int k = 4; k >= 0; --k, zip /= 10) digits[static_cast<std::size_t>(k)] = static_cast<char>('0' + zip % 10);
    put(out, std::string_view(digits.data(), 5));
    put(out, ',');
    std::string_view name(cityRecord + havrel::CityStateBytes, havrel::CityNameBytes);
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    putCsvText(out, name);
    put(out, ',');
    putCsvText(out, std::string_view(cityRecord, havrel::CityStateBytes));
    put(out, '\n');
}

bool queryZip(const std::string& zip, Output& out) {
    if (zip.size() != 5 || !std::all_of(zip.begin(), zip.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        fail(zip, "not a five-digit ZIP code");
        return false;
    }
    std::int32_t value = 0;
    for (char digit : zip) value = value * 10 + (digit - '0');
    havrel::Code cityIndex{};
    std::int32_t probe = 0;
    switch (havrel::searchZipRanges(file.reader, file.shape, havrel::encodeCode(value), probe, cityIndex)) {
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
    putRecord(out, value, record.data());
    return true;
}

bool queryCity(const std::string& stateText, const std::string& prefix, bool all, Output& out) {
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
        putRecord(out, zip, found.data());
        return true;
    }
    // The matching records are one run in file order, starting at the match.
    for (std::int32_t j = match;
         readCityRecord(j, record) &&
         havrel::compareNoCase(key.c_str(), record.data(), static_cast<std::int16_t>(key.size())) == 0;
         ++j) {
        const std::vector<CityZips>& zips = zipsByCity();
        auto first = std::lower_bound(zips.begin(), zips.end(), j,
                                      [](const CityZips& run, std::int32_t city) { return run.city < city; });
        for (auto run = first; run != zips.end() && run->city == j; ++run)
            for (std::int32_t zip = run->start; zip <= run->end; ++zip) putRecord(out, zip, record.data());
    }
    return true;
}

}  // namespace keru
