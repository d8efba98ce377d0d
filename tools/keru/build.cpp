#include "build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <tuple>

#include "names.h"
#include "postal/data_format.h"

namespace keru {
namespace {

using havrel::CityKeyBytes;
using havrel::CityNameBytes;

// No ZIP list can outgrow the format: there are only 100000 ZIP codes, so
// neither table can hold more records than the code can count.
static_assert(havrel::MaxZipCode + 1 <= havrel::CodeMaxValue);

// State and name as the first 20 bytes of a city record.
std::string recordKey(const std::string& state, const std::string& name) {
    std::string key = state + name;
    key.resize(CityKeyBytes, ' ');
    return key;
}

bool keyBefore(const std::string& a, const std::string& b) {
    return havrel::compareNoCase(a.data(), b.data(), CityKeyBytes) < 0;
}

void appendCode(std::string& out, std::int32_t value) {
    havrel::Code code = havrel::encodeCode(value);
    out.append(code.begin(), code.end());
}

}  // namespace

Tables makeTables(const std::vector<ZipRow>& rows) {
    Tables tables;
    // Every record key, with the names that were stored under it.
    std::map<std::string, std::vector<std::string>, decltype(&keyBefore)> names(keyBefore);
    std::vector<std::string> rowKeys;
    rowKeys.reserve(rows.size());
    for (const ZipRow& row : rows) {
        std::string stored = shortenName(row.city);
        rowKeys.push_back(recordKey(row.state, stored));
        std::vector<std::string>& originals = names[rowKeys.back()];
        if (std::find(originals.begin(), originals.end(), row.city) == originals.end()) {
            originals.push_back(row.city);
            if (stored != row.city) tables.shortened.push_back({row.state, row.city, stored, false});
        }
    }
    for (ShortenedName& name : tables.shortened) name.merged = names[recordKey(name.state, name.stored)].size() > 1;
    std::sort(tables.shortened.begin(), tables.shortened.end(), [](const ShortenedName& a, const ShortenedName& b) {
        return std::tie(a.state, a.original) < std::tie(b.state, b.original);
    });

    std::map<std::string, std::int32_t, decltype(&keyBefore)> number(keyBefore);
    for (const auto& [key, originals] : names) {
        number[key] = static_cast<std::int32_t>(tables.cities.size()) + 1;
        std::string name = key.substr(havrel::CityStateBytes);
        name.erase(name.find_last_not_of(' ') + 1);
        tables.cities.push_back({key.substr(0, havrel::CityStateBytes), name, 0});
    }

    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::int32_t city = number[rowKeys[r]];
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
    std::string out;
    out.reserve(static_cast<std::size_t>(
        havrel::dataFileLength(static_cast<std::int32_t>(tables.ranges.size()),
                               static_cast<std::int32_t>(tables.cities.size()))));
    appendCode(out, static_cast<std::int32_t>(tables.ranges.size()));
    out.append(havrel::ZipRecordBytes - havrel::CodeBytes, ' ');
    for (const ZipRange& range : tables.ranges) {
        appendCode(out, range.start);
        appendCode(out, range.end);
        appendCode(out, range.city);
    }
    appendCode(out, static_cast<std::int32_t>(tables.cities.size()));
    out.append(havrel::CityRecordBytes - havrel::CodeBytes, ' ');
    for (const City& city : tables.cities) {
        std::string name = city.name;
        name.resize(CityNameBytes, ' ');
        out += city.state + name;
        appendCode(out, city.zipIndex);
    }
    return out;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& problem) {
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        problem = "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
        return false;
    }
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
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace keru
