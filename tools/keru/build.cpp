#include "build.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "echo.h"
#include "names.h"
#include "postal/data_format.h"
#include "temporary.h"

namespace keru {
namespace {

using havrel::CityKeyBytes;
using havrel::CityNameBytes;

// No ZIP list can outgrow the format: there are only 100000 ZIP codes, so
// neither table can hold more records than the code can count.
static_assert(havrel::MaxZipCode + 1 <= havrel::CodeMaxValue);

using Key = std::array<char, CityKeyBytes>;

// State and name as the first 20 bytes of a city record.
Key recordKey(const std::string& state, const std::string& name) {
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

}  // namespace

Tables makeTables(const std::vector<ZipRow>& rows) {
    Tables tables;
    // Each row's name as stored: its own name, or for a name that does not
    // fit the shortened one, kept beside the number of its row.
    std::vector<std::string> shortNames;
    std::vector<std::size_t> shortRows;  // ascending
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].city.size() <= NameWidth) continue;
        shortNames.push_back(shortenName(rows[r].city));
        shortRows.push_back(r);
    }
    auto storedName = [&](std::size_t r) -> const std::string& {
        if (rows[r].city.size() <= NameWidth) return rows[r].city;
        return shortNames[static_cast<std::size_t>(std::lower_bound(shortRows.begin(), shortRows.end(), r) -
                                                   shortRows.begin())];
    };
    // The rows in record order, so that each record's rows come together.
    // A name that fits is the record's own name, so all the rows of a record
    // that kept their names have one name between them; the shortened ones
    // (a name longer than the record holds) follow them, by the name as
    // listed, so that each of those names' rows come together too. Each row
    // is sorted with its key as three numbers that order as its bytes do, so
    // that the sort compares numbers side by side in memory.
    constexpr std::uint32_t ShortenedBit = 1u << 31;
    static_assert(havrel::MaxZipCode < ShortenedBit, "a row number never reaches the bit");
    struct Sorted {
        std::uint64_t high, middle;  // key bytes 0 to 7 and 8 to 15
        std::uint32_t low;           // key bytes 16 to 19
        std::uint32_t row;           // with ShortenedBit for a shortened name
        bool sameKey(const Sorted& other) const {
            return high == other.high && middle == other.middle && low == other.low;
        }
    };
    auto bigEndian = [](const char* bytes, std::size_t count) {
        // count bytes, loaded at once and turned first byte highest
        std::uint64_t value = 0;
        std::memcpy(&value, bytes, count);
        if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
        return value >> (64 - 8 * count);
    };
    std::vector<Sorted> sorted(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Key keyBytes = recordKey(rows[r].state, storedName(r));
        const char* key = keyBytes.data();
        sorted[r] = {bigEndian(key, 8), bigEndian(key + 8, 8), static_cast<std::uint32_t>(bigEndian(key + 16, 4)),
                     static_cast<std::uint32_t>(r) | (rows[r].city.size() > NameWidth ? ShortenedBit : 0)};
    }
    static_assert(CityKeyBytes == 20, "three numbers hold the key");
    std::sort(sorted.begin(), sorted.end(), [&](const Sorted& a, const Sorted& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.middle != b.middle) return a.middle < b.middle;
        if (a.low != b.low) return a.low < b.low;
        if ((a.row & ShortenedBit) != (b.row & ShortenedBit)) return (a.row & ShortenedBit) == 0;
        return (a.row & ShortenedBit) != 0 && rows[a.row & ~ShortenedBit].city < rows[b.row & ~ShortenedBit].city;
    });

    std::vector<std::int32_t> cityOfRow(rows.size());
    // At most a record per row and a range per row; the room not used is
    // never touched.
    tables.cities.reserve(rows.size());
    tables.ranges.reserve(rows.size());
    for (std::size_t at = 0; at < sorted.size();) {
        // One record: the rows from at to next share its key.
        std::size_t next = at;
        std::size_t names = 0;
        std::size_t firstShortened = tables.shortened.size();
        const std::int32_t city = static_cast<std::int32_t>(tables.cities.size()) + 1;
        for (; next < sorted.size() && sorted[next].sameKey(sorted[at]); ++next) {
            const std::uint32_t r = sorted[next].row & ~ShortenedBit;
            cityOfRow[r] = city;
            if (next > at && (sorted[next].row & ShortenedBit) == 0) continue;  // the record's own name again
            if (next == at || (sorted[next - 1].row & ShortenedBit) == 0 ||
                rows[r].city != rows[sorted[next - 1].row & ~ShortenedBit].city) {
                ++names;
                if (sorted[next].row & ShortenedBit)
                    tables.shortened.push_back({rows[r].state, rows[r].city, storedName(r), false});
            }
        }
        for (std::size_t k = firstShortened; k < tables.shortened.size(); ++k) tables.shortened[k].merged = names > 1;
        // The record's key, back from the three numbers it was sorted by.
        Key key;
        auto spell = [](char* bytes, std::uint64_t value, std::size_t count) {
            for (std::size_t k = count; k-- > 0; value >>= 8) bytes[k] = static_cast<char>(value & 0xFF);
        };
        spell(key.data(), sorted[at].high, 8);
        spell(key.data() + 8, sorted[at].middle, 8);
        spell(key.data() + 16, sorted[at].low, 4);
        std::size_t nameLength = CityNameBytes;
        while (nameLength > 0 && key[havrel::CityStateBytes + nameLength - 1] == ' ') --nameLength;
        tables.cities.push_back({std::string(key.data(), havrel::CityStateBytes),
                                 std::string(key.data() + havrel::CityStateBytes, nameLength), 0});
        at = next;
    }
    std::sort(tables.shortened.begin(), tables.shortened.end(), [](const ShortenedName& a, const ShortenedName& b) {
        return std::tie(a.state, a.original) < std::tie(b.state, b.original);
    });

    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::int32_t city = cityOfRow[r];
        if (!tables.ranges.empty() && tables.ranges.back().city == city && tables.ranges.back().end + 1 == rows[r].zip) {
            tables.ranges.back().end = rows[r].zip;
            continue;
        }
        tables.ranges.push_back({rows[r].zip, rows[r].zip, city});
        // Ranges come in ascending order, so a city's first range holds its lowest ZIP code.
        City& record = tables.cities[static_cast<std::size_t>(city) - 1];
        if (record.zipIndex == 0) record.zipIndex = static_cast<std::int32_t>(tables.ranges.size());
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
    removeLeftovers(path);
    std::string temporary;
    int fd = createTemporary(path, temporary, problem);
    if (fd < 0) return false;
    // mkstemp makes the file private; give it the mode a new file would get.
    mode_t mask = ::umask(0);
    ::umask(mask);
    bool written = ::fchmod(fd, 0666 & ~mask) == 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    written = written && ::fsync(fd) == 0;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = "cannot write " + echoed(path) + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        ::close(fd);
        releaseTemporary();
        return false;
    }
    // The lock goes with the descriptor, after the rename: until then a
    // build beside this one takes the file for one in use.
    releaseTemporary();
    ::close(fd);
    return true;
}

}  // namespace keru
