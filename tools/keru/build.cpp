#include "build.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

#include "echo.h"
#include "names.h"
#include "postal/data_format.h"
#include "temporary.h"

namespace keru {
namespace {

using havrel::CityKeyBytes;
using havrel::CityNameBytes;
using havrel::CityZipIndexOffset;

// No ZIP list can outgrow the format: there are only 100000 ZIP codes, so
// neither table can hold more records than the code can count.
static_assert(havrel::MaxZipCode + 1 <= havrel::CodeMaxValue);

using Key = std::array<char, CityKeyBytes>;

// State and name as the first 20 bytes of a city record.
Key recordKey(std::string_view state, std::string_view name) {
    Key key;
    key.fill(' ');
    std::memcpy(key.data(), state.data(), std::min(state.size(), std::size_t{havrel::CityStateBytes}));
    std::memcpy(key.data() + havrel::CityStateBytes, name.data(), std::min(name.size(), std::size_t{CityNameBytes}));
    return key;
}

// Keys are sorted as their bytes order, unsigned. That is the lookups'
// order: the keys hold capitals only (states and names are raised before
// they get here, and the abbreviations are capitals), and with no "a" to "z"
// in either key compareNoCase orders bytes as memcmp does.
//
// Each run of rows is sorted with its key as three numbers that order as
// its bytes do, so that the sort compares numbers side by side in memory.
constexpr std::uint32_t ShortenedBit = 1u << 31;
static_assert(havrel::MaxZipCode < ShortenedBit, "a run's number, at most a row's, never reaches the bit");
static_assert(CityKeyBytes == 20, "three numbers hold the key");

struct Sorted {
    std::uint64_t high, middle;  // key bytes 0 to 7 and 8 to 15
    std::uint32_t low;           // key bytes 16 to 19
    std::uint32_t row;           // the run's number, with ShortenedBit for a shortened name
    bool sameKey(const Sorted& other) const {
        return high == other.high && middle == other.middle && low == other.low;
    }
    std::uint32_t number() const { return row & ~ShortenedBit; }
    bool shortened() const { return (row & ShortenedBit) != 0; }
};

// count bytes, loaded at once and turned first byte highest
std::uint64_t bigEndian(const char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, count);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value >> (64 - 8 * count);
}

// count bytes of value at bytes, first byte highest
void spell(char* bytes, std::uint64_t value, std::size_t count) {
    for (std::size_t k = count; k-- > 0; value >>= 8) bytes[k] = static_cast<char>(value & 0xFF);
}

char* putCode(char* at, std::int32_t value) {
    const havrel::Code code = havrel::encodeCode(value);
    std::memcpy(at, code.data(), code.size());
    return at + code.size();
}

// The bytes of a file, gathered into blocks for a writer; once the writer
// fails, the rest is dropped.
struct Blocks {
    const BlockWriter& write;
    std::array<char, 1 << 16> bytes;
    std::size_t used = 0;
    bool failed = false;

    // Room for the next count bytes, count at most a record.
    char* take(std::size_t count) {
        if (bytes.size() - used < count) flush();
        char* at = bytes.data() + used;
        used += count;
        return at;
    }
    void flush() {
        if (!failed && used > 0) failed = !write(std::string_view(bytes.data(), used));
        used = 0;
    }
};

}  // namespace

void putDataFile(const ZipList& list, std::vector<ShortenedName>* shortened, const BlockWriter& write) {
    const std::vector<ZipList::Row>& rows = list.rows;
    // Rows come in ZIP order, and a row's neighbour is often of the same
    // city: each run of rows with one state and one copy of a name in the
    // list is sorted as one, by the number of the run. (Neighbours that
    // hold one name twice, as packedRows gives them, make runs of their
    // own: the build is the same, only slower.) runStart holds the first row
    // of each run, and the number of rows after the last.
    //
    // The runs are counted first and the keys given their room before the
    // rest, so that the keys, the largest, can take the memory the text of
    // the list left.
    auto runBegins = [&](std::size_t r) {
        return r == 0 || rows[r].state != rows[r - 1].state || rows[r].nameAt != rows[r - 1].nameAt ||
               rows[r].nameLength != rows[r - 1].nameLength;
    };
    std::size_t runs = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) runs += runBegins(r);
    std::vector<Sorted> sorted;
    sorted.reserve(runs);
    std::vector<std::uint32_t> runStart;
    runStart.reserve(runs + 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (runBegins(r)) runStart.push_back(static_cast<std::uint32_t>(r));
    runStart.push_back(static_cast<std::uint32_t>(rows.size()));
    auto runCity = [&](std::uint32_t run) { return list.city(rows[runStart[run]]); };

    // The runs in record order, so that each record's runs come together.
    // A name that fits is the record's own name, so all the runs of a record
    // that kept their names have one name between them; the shortened ones
    // (a name longer than the record holds) follow them, by the name as
    // listed, so that each of those names' runs come together too.
    for (std::uint32_t run = 0; run < static_cast<std::uint32_t>(runs); ++run) {
        const ZipList::Row& row = rows[runStart[run]];
        const std::string_view name = list.city(row);
        const bool fits = name.size() <= NameWidth;
        const Key keyBytes = recordKey(std::string_view(row.state.data(), row.state.size()),
                                       fits ? name : std::string_view(shortenName(std::string(name))));
        const char* key = keyBytes.data();
        sorted.push_back({bigEndian(key, 8), bigEndian(key + 8, 8), static_cast<std::uint32_t>(bigEndian(key + 16, 4)),
                          run | (fits ? 0 : ShortenedBit)});
    }
    std::sort(sorted.begin(), sorted.end(), [&](const Sorted& a, const Sorted& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.middle != b.middle) return a.middle < b.middle;
        if (a.low != b.low) return a.low < b.low;
        if (a.shortened() != b.shortened()) return !a.shortened();
        return a.shortened() && runCity(a.number()) < runCity(b.number());
    });

    // One record a key; the runs from at to next share it.
    std::vector<std::int32_t> cityOfRun(runs);
    std::int32_t cities = 0;
    for (std::size_t at = 0; at < sorted.size();) {
        std::size_t next = at;
        std::size_t names = 0;
        const std::size_t firstShortened = shortened ? shortened->size() : 0;
        const std::int32_t city = ++cities;
        for (; next < sorted.size() && sorted[next].sameKey(sorted[at]); ++next) {
            const std::uint32_t run = sorted[next].number();
            cityOfRun[run] = city;
            if (!shortened || (next > at && !sorted[next].shortened())) continue;  // the record's own name again
            const std::string_view name = runCity(run);
            if (next == at || !sorted[next - 1].shortened() || name != runCity(sorted[next - 1].number())) {
                ++names;
                const std::array<char, 2>& state = rows[runStart[run]].state;
                if (sorted[next].shortened())
                    shortened->push_back({std::string(state.data(), state.size()), std::string(name),
                                          shortenName(std::string(name)), false});
            }
        }
        if (shortened)
            for (std::size_t k = firstShortened; k < shortened->size(); ++k) (*shortened)[k].merged = names > 1;
        at = next;
    }
    if (shortened)
        std::sort(shortened->begin(), shortened->end(), [](const ShortenedName& a, const ShortenedName& b) {
            return std::tie(a.state, a.original) < std::tie(b.state, b.original);
        });

    // Each range once, in ascending order, to f as its first and last row
    // and its city: a run of consecutive ZIP codes of one city, which may go
    // on into the next run of rows where two names are one record.
    auto forEachRange = [&](auto f) {
        std::size_t first = 0;
        std::uint32_t run = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r == runStart[run + 1]) ++run;
            const std::int32_t city = cityOfRun[run];
            if (r + 1 < rows.size() && rows[r].zip + 1 == rows[r + 1].zip &&
                cityOfRun[r + 1 == runStart[run + 1] ? run + 1 : run] == city)
                continue;
            f(first, r, city);
            first = r + 1;
        }
    };
    // The ranges are counted first, so that each city knows its first.
    std::vector<std::int32_t> zipIndex(static_cast<std::size_t>(cities));
    std::int32_t ranges = 0;
    forEachRange([&](std::size_t, std::size_t, std::int32_t city) {
        ++ranges;
        std::int32_t& first = zipIndex[static_cast<std::size_t>(city) - 1];
        if (first == 0) first = ranges;
    });

    Blocks out{write, {}};
    // Each count in its slot, the rest of the slot spaces.
    auto putCount = [&](std::int32_t count, std::size_t slot) {
        char* at = out.take(slot);
        std::memset(putCode(at, count), ' ', slot - havrel::CodeBytes);
    };
    putCount(ranges, havrel::ZipRecordBytes);
    forEachRange([&](std::size_t first, std::size_t last, std::int32_t city) {
        putCode(putCode(putCode(out.take(havrel::ZipRecordBytes), rows[first].zip), rows[last].zip), city);
    });
    putCount(cities, havrel::CityRecordBytes);
    for (std::size_t k = 0; k < sorted.size() && !out.failed; ++k) {
        if (k > 0 && sorted[k].sameKey(sorted[k - 1])) continue;
        // The record's key, back from the three numbers it was sorted by.
        char* at = out.take(havrel::CityRecordBytes);
        spell(at, sorted[k].high, 8);
        spell(at + 8, sorted[k].middle, 8);
        spell(at + 16, sorted[k].low, 4);
        putCode(at + CityKeyBytes, zipIndex[static_cast<std::size_t>(cityOfRun[sorted[k].number()]) - 1]);
    }
    out.flush();
}

std::string dataFileImage(const ZipList& list, std::vector<ShortenedName>* shortened) {
    std::string image;
    putDataFile(list, shortened, [&](std::string_view block) {
        image.append(block);
        return true;
    });
    return image;
}

Tables makeTables(const std::vector<ZipRow>& rows) {
    std::vector<ShortenedName> shortened;
    const std::string image = dataFileImage(packedRows(rows), &shortened);
    return tablesOfImage(image, std::move(shortened));
}

Tables tablesOfImage(std::string_view image, std::vector<ShortenedName> shortened) {
    Tables tables;
    tables.shortened = std::move(shortened);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
    const std::int32_t ranges = havrel::codeValue(bytes);
    for (std::int32_t i = 1; i <= ranges; ++i) {
        const std::uint8_t* record = bytes + havrel::zipRecordOffset(i);
        tables.ranges.push_back({havrel::codeValue(record + havrel::ZipRangeStartOffset),
                                 havrel::codeValue(record + havrel::ZipRangeEndOffset),
                                 havrel::codeValue(record + havrel::ZipCityIndexOffset)});
    }
    const std::int32_t cities = havrel::codeValue(bytes + havrel::cityTableOffset(ranges));
    for (std::int32_t j = 1; j <= cities; ++j) {
        const char* record = image.data() + havrel::cityRecordOffset(ranges, j);
        std::size_t nameLength = CityNameBytes;
        while (nameLength > 0 && record[havrel::CityStateBytes + nameLength - 1] == ' ') --nameLength;
        const auto* zipIndex = reinterpret_cast<const std::uint8_t*>(record) + CityZipIndexOffset;
        tables.cities.push_back({std::string(record, havrel::CityStateBytes),
                                 std::string(record + havrel::CityStateBytes, nameLength),
                                 havrel::codeValue(zipIndex)});
    }
    return tables;
}

std::string dataFileBytes(const Tables& tables) {
    // Sized once and written in place: a record is a few stores, not a few
    // appends that each check the string's room.
    std::string out(static_cast<std::size_t>(havrel::dataFileLength(static_cast<std::int32_t>(tables.ranges.size()),
                                                                    static_cast<std::int32_t>(tables.cities.size()))),
                    ' ');
    char* at = out.data();
    auto putCode = [&](std::int32_t value) {
        havrel::Code code = havrel::encodeCode(value);
        std::memcpy(at, code.data(), code.size());
        at += code.size();
    };
    putCode(static_cast<std::int32_t>(tables.ranges.size()));
    at += havrel::ZipRecordBytes - havrel::CodeBytes;  // the rest of the count slot stays spaces
    for (const ZipRange& range : tables.ranges) {
        putCode(range.start);
        putCode(range.end);
        putCode(range.city);
    }
    putCode(static_cast<std::int32_t>(tables.cities.size()));
    at += havrel::CityRecordBytes - havrel::CodeBytes;
    for (const City& city : tables.cities) {
        // Both fit their fields: a state is two letters, a name at most 18 bytes.
        std::memcpy(at, city.state.data(), std::min(city.state.size(), std::size_t{havrel::CityStateBytes}));
        at += havrel::CityStateBytes;
        std::memcpy(at, city.name.data(), std::min(city.name.size(), std::size_t{CityNameBytes}));
        at += CityNameBytes;  // a shorter name is padded with the spaces already there
        putCode(city.zipIndex);
    }
    return out;
}

void reuseFreedMemory() {
    // The tables are a few megabytes each: from the heap, not mappings of
    // their own that are unmapped when freed; and the heap is not trimmed.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc takes
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& problem) {
    return writeFileAtomically(path, [&](const BlockWriter& write) { write(bytes); }, problem);
}

bool outputTarget(const std::string& path, std::string& target, std::string& problem) {
    target = path;
    struct stat info {};
    // Nothing there is a new file; a name that cannot be looked at gets its
    // reason from the write.
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return true;
    problem = "cannot write " + echoed(path) + ": ";
    if (!S_ISLNK(info.st_mode)) {
        problem += "not a regular file";
        return false;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        // A link into /proc/self/fd (/dev/stdout) leads to a pipe or a
        // socket that has no name to resolve, yet is there: say what it is.
        const int error = errno;
        if (error == ENOENT && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) problem += "not a regular file";
        else problem += error == ENOENT ? "a symbolic link to a file that does not exist" : std::strerror(error);
        return false;
    }
    target = resolved;
    std::free(resolved);
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem += "not a regular file";
        return false;
    }
    return true;
}

bool isSameTarget(const std::string& a, const std::string& b) {
    // realpath resolves the directories; the last part of a target is no link.
    char* first = ::realpath(a.c_str(), nullptr);
    char* second = ::realpath(b.c_str(), nullptr);
    const bool same = first && second && std::strcmp(first, second) == 0;
    std::free(first);
    std::free(second);
    return same;
}

bool prepareFile(const std::string& path, const std::function<void(const BlockWriter& write)>& make,
                 PendingFile& pending, std::string& problem) {
    pending = PendingFile{path, {}, {}, -1};
    if (!outputTarget(path, pending.target, problem)) return false;
    removeLeftovers(pending.target);
    int fd = createTemporary(pending.target, pending.temporary, problem);
    if (fd < 0) return false;
    // mkstemp makes the file private; give it the mode a new file would get.
    mode_t mask = ::umask(0);
    ::umask(mask);
    bool written = ::fchmod(fd, 0666 & ~mask) == 0;
    int error = errno;
    if (written) {
        make([&](std::string_view bytes) {
            for (std::size_t done = 0; written && done < bytes.size();) {
                ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                written = n > 0;
                if (written) done += static_cast<std::size_t>(n);
            }
            error = errno;
            return written;
        });
        errno = error;  // what stopped a write, if one failed
    }
    written = written && ::fsync(fd) == 0;
    pending.fd = fd;
    if (!written) {
        problem = "cannot write " + echoed(path) + ": " + std::strerror(errno);
        discardFile(pending);
        return false;
    }
    return true;
}

bool commitFile(PendingFile& pending, std::string& problem) {
    if (::rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
        problem = "cannot write " + echoed(pending.path) + ": " + std::strerror(errno);
        discardFile(pending);
        return false;
    }
    // The lock goes with the descriptor, after the rename: until then a
    // build beside this one takes the file for one in use.
    releaseTemporary(pending.temporary);
    ::close(pending.fd);
    pending.fd = -1;
    return true;
}

void discardFile(PendingFile& pending) {
    if (pending.fd < 0) return;
    ::unlink(pending.temporary.c_str());
    ::close(pending.fd);
    releaseTemporary(pending.temporary);
    pending.fd = -1;
}

bool writeFileAtomically(const std::string& path, const std::function<void(const BlockWriter& write)>& make,
                         std::string& problem) {
    PendingFile pending;
    return prepareFile(path, make, pending, problem) && commitFile(pending, problem);
}

}  // namespace keru
