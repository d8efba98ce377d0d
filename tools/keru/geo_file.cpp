/*
 * Reads a binary table of ZIP codes, counties and coordinates in place, and checks or prints an
 * image of one. Both ways in go through readLayout, which turns the header's counts into table
 * offsets and must succeed before a File method reads a table. openFile then maps the file and
 * tests its grid, find and county answer from the mapping, and closeFile ends it. Faults met
 * during lookups go into the File's damaged flag, so a caller has to look at that flag as well as
 * at the results. checkGeoFile instead walks the tables of an image in memory and lists what is
 * wrong.
 */
#include "geo_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "csv.h"
#include "echo.h"
#include "mapped.h"
#include "postal/file_io.h"

namespace keru::geo {

// The words are copied out of the file without swapping bytes, so a big-endian build would misread
// each count and coordinate.
static_assert(std::endian::native == std::endian::little, "keru.geo is read in place as little-endian");

namespace {

std::uint32_t u32(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
std::int32_t i32(const std::uint8_t* at) {
    std::int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
// Rounds up to a multiple of 4, so that the tables after the county names start on a word
// boundary: 5 gives 8, while 8 and 0 stay as they are.
std::size_t padded(std::size_t bytes) { return (bytes + 3) / 4 * 4; }

constexpr double Radians = std::numbers::pi / 180.0 / Microdegrees;

}  // namespace

// The x axis points to latitude 0, longitude 0, the y axis to 90 east and the z axis to the north
// pole. Latitude 0, longitude 0 gives (67108864, 0, 0). No component exceeds 2^26 in size, so the
// rounded values fit 32 bits.
Vector unitVector(std::int32_t latitude, std::int32_t longitude) {
    double phi = latitude * Radians, lambda = longitude * Radians;
    auto scaled = [](double v) { return static_cast<std::int32_t>(std::lround(v * UnitScale)); };
    return {scaled(std::cos(phi) * std::cos(lambda)), scaled(std::cos(phi) * std::sin(lambda)),
            scaled(std::sin(phi))};
}

// Both ends are allowed, so longitude -180 and 180 are two spellings of one meridian; cellKey puts
// them in the same column.
bool coordinatesInRange(const Record& r) {
    return r.latitude >= -90 * Microdegrees && r.latitude <= 90 * Microdegrees && r.longitude >= -180 * Microdegrees &&
           r.longitude <= 180 * Microdegrees;
}

// The coordinates must already be in range. The allowance of 2 is also what MostLengthError in the
// header is derived from, so the two have to change together.
bool vectorMatchesCoordinates(const Record& r) {
    // The stored components are any 32-bit values (check reads them before
    // anything has tested their length): their differences need 64 bits.
    Vector v = unitVector(r.latitude, r.longitude);
    auto near = [](std::int32_t exact, std::int32_t stored) {
        return std::abs(std::int64_t{exact} - stored) <= 2;
    };
    return near(v.x, r.at.x) && near(v.y, r.at.y) && near(v.z, r.at.z);
}

// In range, both sums are non-negative and at most 360,000,000, so they fit 32 bits and the
// division rounds down. Latitude 34.0901, longitude -118.4065 gives row 124090100 / 500000 = 248
// and column 61593500 / 500000 = 123, hence key 248 * 720 + 123 = 178683.
std::uint32_t cellKey(std::int32_t latitude, std::int32_t longitude) {
    // The north pole would come out as row 360, one past the last, so it joins row 359.
    std::int32_t row = std::min((latitude + 90 * Microdegrees) / CellMicrodegrees, GridRows - 1);
    // Longitude 180 comes out as column 720 and wraps to 0, the column of -180.
    std::int32_t column = (longitude + 180 * Microdegrees) / CellMicrodegrees % GridColumns;
    return static_cast<std::uint32_t>(row * GridColumns + column);
}

// The view points into the mapped bytes, so it must not be used after closeFile. Empty means
// either no county or a fault, and only the damaged flag tells them apart.
std::string_view File::county(const Record& r) const {
    if (r.county == 0) return {};
    // Counties count from 1 and the table has one offset more than there are names: name k runs
    // from entry k - 1 to entry k. A number past the count reads nothing and takes the pair 1, 0,
    // which the next test refuses.
    std::uint32_t from = r.county <= counties ? u32(base + countyOffsetsAt + (r.county - 1) * 4u) : 1;
    std::uint32_t to = r.county <= counties ? u32(base + countyOffsetsAt + r.county * 4u) : 0;
    // The order test comes first because the unsigned difference would wrap if the offsets ran
    // backwards.
    if (from >= to || to > countyBytes || to - from > MaxCountyBytes) {
        damaged = true;
        return {};
    }
    // Its bytes too: a control byte of a damaged file must not reach a terminal in a CSV row.
    std::string_view name(reinterpret_cast<const char*>(base + countyTextAt + from), to - from);
    if (!validCountyName(name)) {
        damaged = true;
        return {};
    }
    return name;
}

// found is overwritten before the record is tested, so its contents count only when the result is
// true. A plain miss leaves hurt false.
bool File::find(std::uint32_t zip, Record& found, bool& hurt) const {
    hurt = false;
    std::uint32_t low = 0, high = records;
    // Finds the first record not below zip: those before low are below it, those from high on are
    // not. With records 10, 20, 30 and zip 20 the search ends at low = 1; with zip 40 it ends at
    // 3, the record count.
    while (low < high) {
        std::uint32_t middle = low + (high - low) / 2;
        if (u32(base + recordsAt + middle * RecordBytes) < zip)
            low = middle + 1;
        else
            high = middle;
    }
    // low may equal the record count, so that is tested before the record there is read.
    if (low == records || u32(base + recordsAt + low * RecordBytes) != zip) {
        // A miss is only told where the records it ended between are in
        // order: a damaged one there may have led the search astray.
        bool beside = (low < records && !sound(low, record(low))) || (low > 0 && !sound(low - 1, record(low - 1)));
        if (beside) damaged = hurt = true;
        return false;
    }
    found = record(low);
    if (!sound(low, found)) {
        damaged = hurt = true;
        return false;
    }
    return true;
}

// Each test makes the next one possible: no field is read before the length covers the header, and
// no offset is computed from counts that have not been bounded.
bool readLayout(const std::uint8_t* base, std::size_t length, File& file, std::string& problem) {
    if (length < sizeof Magic || std::memcmp(base, Magic, sizeof Magic) != 0) {
        problem = "not a keru.geo file (it does not begin with KERU.GEO)";
        return false;
    }
    if (length < HeaderBytes) {
        problem = "file is " + std::to_string(length) + " bytes, too short for its " + std::to_string(HeaderBytes) +
                  "-byte header";
        return false;
    }
    // The version is tested before the counts, so that a file of another version is reported as
    // that and not as one with impossible counts.
    if (u32(base + 8) != Version) {
        problem = "version " + std::to_string(u32(base + 8)) + ", this keru reads version " + std::to_string(Version);
        return false;
    }
    file.base = base;
    file.length = length;
    file.records = u32(base + 12);
    file.counties = u32(base + 16);
    file.countyBytes = u32(base + 20);
    file.cells = u32(base + 24);
    file.points = u32(base + 28);
    std::int32_t cellSize = i32(base + 32);
    if (cellSize != CellMicrodegrees) {
        problem = "grid cells of " + std::to_string(cellSize) + " microdegrees; this keru reads " +
                  std::to_string(CellMicrodegrees);
        return false;
    }
    // The county count is bounded before it is multiplied, which keeps the product at 6,553,500 or
    // less. A cell holds at least one point and a record gives at most one, hence cells <= points
    // <= records.
    if (file.records == 0 || file.records > MaxRecords || file.counties > MaxCounties ||
        file.countyBytes > file.counties * MaxCountyBytes || file.points > file.records || file.cells > file.points ||
        (file.points > 0 && file.cells == 0)) {
        problem = "impossible counts: " + std::to_string(file.records) + " records, " + std::to_string(file.counties) +
                  " counties in " + std::to_string(file.countyBytes) + " bytes, " + std::to_string(file.cells) +
                  " cells, " + std::to_string(file.points) + " points";
        return false;
    }
    // The tables follow one another with no gap but the padding. With 2 records, 1 county name of
    // 5 bytes, 1 cell and 2 points, the offsets are at 120, the names at 128, the cells at 136,
    // the points at 144, and the file is 152 bytes long.
    file.recordsAt = HeaderBytes;
    file.countyOffsetsAt = file.recordsAt + std::size_t{file.records} * RecordBytes;
    file.countyTextAt = file.countyOffsetsAt + (std::size_t{file.counties} + 1) * 4;
    file.cellsAt = file.countyTextAt + padded(file.countyBytes);
    file.pointsAt = file.cellsAt + std::size_t{file.cells} * CellBytes;
    std::size_t needed = file.pointsAt + std::size_t{file.points} * PointBytes;
    // The length must match exactly: a shorter file would let the tables be read past its end, and
    // a longer one holds bytes that no table accounts for.
    if (length != needed) {
        problem = "file is " + std::to_string(length) + " bytes but its counts need " + std::to_string(needed);
        return false;
    }
    return true;
}

bool openFile(const std::string& path, File& file, std::string& problem) {
    // Opened as the data file is, so that a FIFO (which a plain open would
    // wait on for a writer), a device or a directory is refused at once.
    bool notRegular = false;
    int fd = havrel::openRegularFile(path.c_str(), notRegular);
    if (fd < 0) {
        // A directory keeps the system's own message; other things that are not regular files get
        // this one.
        problem = notRegular && errno != EISDIR ? "not a regular file" : std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
        ::close(fd);
        return false;
    }
    std::size_t length = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of 0, so an empty file skips the call and gets its own message below.
    // The mapping outlives the descriptor, which is why that can be closed at once.
    void* mapped = length ? ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (mapped == MAP_FAILED) {
        problem = length ? std::strerror(errno) : "empty file";
        return false;
    }
    // For the failures after mapping only; on success the mapping belongs to file until closeFile.
    auto release = [&] { ::munmap(mapped, length); };
    if (!readLayout(static_cast<const std::uint8_t*>(mapped), length, file, problem)) {
        release();
        return false;
    }
    // The cell table decides which points a query reads: it must ascend and
    // stay inside the point table, or a query could read past it.
    for (std::uint32_t c = 0; c < file.cells; ++c) {
        // The first cell starts at point 0 and each later one strictly after the cell before it.
        // With the last start below the point count, this leaves no cell empty and no run outside
        // the table.
        bool ordered = c == 0 ? file.cellFirst(0) == 0
                              : file.cellKeyAt(c) > file.cellKeyAt(c - 1) && file.cellFirst(c) > file.cellFirst(c - 1);
        if (!ordered || file.cellKeyAt(c) >= std::uint32_t{GridRows * GridColumns} || file.cellFirst(c) >= file.points) {
            problem = "damaged grid at cell " + std::to_string(c + 1) + "; keru check tells more";
            release();
            file = File{};
            return false;
        }
    }
    // A file cut short while it is read ends keru with this line (mapped.h).
    keru::watchMapping(mapped, length, "keru: " + keru::echoed(path) + ": the file changed while it was read\n");
    return true;
}

void closeFile(File& file) {
    // Does nothing to a File that was not opened or is already closed. The watch is lifted before
    // the unmapping, so that it never covers addresses that may since have been given to something
    // else.
    if (file.base) {
        keru::unwatchMapping(file.base);
        ::munmap(const_cast<std::uint8_t*>(file.base), file.length);
    }
    // This clears the damaged flag too, so a caller who needs it must read it before closing.
    file = File{};
}

// Looks at the first eight bytes only; a file of another version or a truncated one still passes,
// and readLayout then says what is wrong.
bool looksLikeGeoFile(std::string_view bytes) {
    return bytes.size() >= sizeof Magic && std::memcmp(bytes.data(), Magic, sizeof Magic) == 0;
}

std::string degreesText(std::int32_t microdegrees) {
    std::int64_t magnitude = std::abs(static_cast<std::int64_t>(microdegrees));
    char text[24];
    // The sign is written separately because the whole part of a small negative value is 0 and
    // would lose it: -500000 gives -0.500000, then -0.5.
    std::snprintf(text, sizeof text, "%s%lld.%06lld", microdegrees < 0 ? "-" : "",
                  static_cast<long long>(magnitude / Microdegrees), static_cast<long long>(magnitude % Microdegrees));
    std::string shortest = text;
    // There are six decimals at this point, so the trimming stops at the decimal point at the
    // latest and leaves the zeros of the whole part: 100000000 goes from 100.000000 to "100." and
    // then to 100.
    shortest.erase(shortest.find_last_not_of('0') + 1);
    if (shortest.back() == '.') shortest.pop_back();
    return shortest;
}

std::string geoPathFor(const std::string& dataPath) {
    if (dataPath.size() >= 4 && dataPath.compare(dataPath.size() - 4, 4, ".dat") == 0)
        return dataPath.substr(0, dataPath.size() - 4) + ".geo";
    return dataPath + ".geo";
}

// ---- check and dump ------------------------------------------------------

namespace {

// Well-formed UTF-8 without control characters (C0, DEL, C1), which would
// reach a terminal as commands.
bool printableUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::uint32_t code;
        std::size_t extra;
        if (lead < 0x80) {
            code = lead;
            // C0 and C1 could only begin overlong two-byte forms, and bytes above F4 only codes
            // past 10FFFF, so the ranges of lead bytes leave them out.
            extra = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1Fu;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0Fu;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07u;
            extra = 3;
        } else {
            return false;
        }
        // The last byte of the sequence must lie inside the text, or the loop below would read
        // past its end.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: C3 B1 gives 3 << 6 | 0x31 = 0xF1.
            code = code << 6 | (next & 0x3Fu);
        }
        bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
        // Tested on the decoded code, since a C1 control arrives as two bytes that look ordinary:
        // C2 85 is 0x85. The surrogates D800 to DFFF are not characters in UTF-8.
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0x20 ||
            (code >= 0x7F && code < 0xA0))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

bool validCountyName(std::string_view name) {
    // The test for empty comes first, as front and back need at least one byte.
    return !name.empty() && name.size() <= MaxCountyBytes && printableUtf8(name) && name.front() != ' ' &&
           name.back() != ' ';
}

std::vector<std::string> checkGeoFile(const std::string& bytes) {
    std::vector<std::string> faults;
    File file;
    std::string problem;
    const auto* base = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Without a valid layout there are no offsets to go by, so its one problem is the whole
    // answer.
    if (!readLayout(base, bytes.size(), file, problem)) return {problem};
    // The last header field ends at byte 36; the 28 bytes after it must be 0.
    for (std::size_t at = 36; at < HeaderBytes; ++at)
        if (base[at] != 0) faults.push_back("header byte " + std::to_string(at) + " is not 0");

    // The hundredth fault also adds the closing line, which brings the list to 101, and from then
    // on neither test holds. A badly damaged file thus cannot fill the output.
    auto fault = [&](const std::string& what) {
        if (faults.size() < 100) faults.push_back(what);
        if (faults.size() == 100) faults.push_back("... more faults not listed");
    };
    std::uint32_t located = 0;
    for (std::uint32_t i = 0; i < file.records; ++i) {
        Record r = file.record(i);
        std::string name = "record " + std::to_string(i + 1) + " (" + std::to_string(r.zip) + ")";
        if (r.zip > 99999) fault(name + ": not a ZIP code");
        if (i > 0 && file.record(i - 1).zip >= r.zip) fault(name + ": not above the ZIP code before it");
        if (r.county > file.counties) fault(name + ": county " + std::to_string(r.county) + " does not exist");
        if ((r.flags & ~HasCoordinates) != 0) fault(name + ": unknown flags " + std::to_string(r.flags));
        if (!r.located()) {
            if (r.latitude != 0 || r.longitude != 0 || r.at.x != 0 || r.at.y != 0 || r.at.z != 0)
                fault(name + ": coordinates on a record without them");
            continue;
        }
        // Counted before the range test, because the point count is compared with the records that
        // claim coordinates, good or bad.
        ++located;
        if (!coordinatesInRange(r)) {
            fault(name + ": latitude or longitude out of range");
            continue;
        }
        if (!vectorMatchesCoordinates(r)) fault(name + ": its vector is not that of its coordinates");
    }

    std::uint32_t previous = 0;
    for (std::uint32_t c = 0; c <= file.counties; ++c) {
        std::uint32_t offset = u32(base + file.countyOffsetsAt + c * 4u);
        // Offsets must strictly rise, so an empty name is a fault as well. The walk stops here
        // because the names after a bad offset cannot be located.
        if ((c == 0 && offset != 0) || (c > 0 && offset <= previous) || offset > file.countyBytes) {
            fault("county offset " + std::to_string(c) + " is out of order or outside the names");
            return faults;
        }
        if (c > 0 && !validCountyName({bytes.data() + file.countyTextAt + previous, offset - previous}))
            fault("county " + std::to_string(c) + " is not a printable UTF-8 name of 1 to 100 bytes");
        previous = offset;
    }
    if (previous != file.countyBytes) fault("the county offsets do not end at the end of the names");
    for (std::size_t at = file.countyTextAt + file.countyBytes; at < file.cellsAt; ++at)
        if (base[at] != 0) fault("padding after the county names is not 0");

    // Together with the tests below this shows that each located record is listed exactly once:
    // cells have distinct keys, records strictly ascend within a cell and belong to it, and the
    // totals agree.
    if (file.points != located)
        fault(std::to_string(file.points) + " points for " + std::to_string(located) + " records with coordinates");
    for (std::uint32_t c = 0; c < file.cells; ++c) {
        std::string name = "cell " + std::to_string(c + 1);
        std::uint32_t key = file.cellKeyAt(c), first = file.cellFirst(c), end = file.cellFirst(c + 1);
        if (key >= std::uint32_t{GridRows * GridColumns}) fault(name + ": key " + std::to_string(key) + " is off the grid");
        if (c > 0 && key <= file.cellKeyAt(c - 1)) fault(name + ": keys out of order");
        // For the last cell, end is the point count. A bad run ends the check, since following it
        // could read beyond the point table.
        if ((c == 0 && first != 0) || end <= first || end > file.points) {
            fault(name + ": its points are not a non-empty run after the cell before it");
            return faults;
        }
        for (std::uint32_t p = first; p < end; ++p) {
            std::uint32_t index = file.pointAt(p);
            // Tested before the record is read, as the index comes straight from the file.
            if (index >= file.records) {
                fault(name + ": point " + std::to_string(p + 1) + " names no record");
                continue;
            }
            Record r = file.record(index);
            if (p > first && index <= file.pointAt(p - 1)) fault(name + ": points out of order");
            // cellKey takes coordinates in range only; a record outside it
            // was named above and belongs to no cell.
            if (!r.located() || !coordinatesInRange(r) || cellKey(r.latitude, r.longitude) != key)
                fault(name + ": record " + std::to_string(index + 1) + " does not belong to it");
        }
    }
    if (file.cells == 0 && file.points != 0) fault("points without cells");
    return faults;
}

std::string describeGeoFile(const std::string& bytes) {
    File file;
    std::string problem;
    readLayout(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), file, problem);
    return std::to_string(file.records) + " ZIP codes, " + std::to_string(file.points) + " with coordinates, " +
           std::to_string(file.counties) + " counties, " + std::to_string(file.cells) + " grid cells";
}

std::string dumpGeoFile(const std::string& bytes) {
    File file;
    std::string problem;
    readLayout(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), file, problem);
    std::string out = "zip,county,latitude,longitude\n";
    for (std::uint32_t i = 0; i < file.records; ++i) {
        Record r = file.record(i);
        char zip[8];
        // Leading zeros are part of a ZIP code: 501 is written as 00501.
        std::snprintf(zip, sizeof zip, "%05u", static_cast<unsigned>(r.zip));
        out += zip;
        out += ',';
        out += csvField(file.county(r));
        out += ',';
        if (r.located()) {
            out += degreesText(r.latitude);
            out += ',';
            out += degreesText(r.longitude);
        } else {
            // The second comma is written even without coordinates, so that the row keeps its four
            // columns.
            out += ',';
        }
        out += '\n';
    }
    return out;
}

}  // namespace keru::geo
