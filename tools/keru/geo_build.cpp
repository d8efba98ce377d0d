/*
 * Turns a CSV list of counties and coordinates into the bytes of a keru.geo file in two steps.
 * readGeoList matches the list against the ZIP list, reports what is wrong to a Faults and returns
 * the good rows in the order of the ZIP list. geoFileBytes then lays rows out as records, county
 * names and an index of points by cell. Rows can come back beside faults, so a caller has to look
 * at the faults before writing the rows. geoFileBytes checks nothing itself.
 */
#include "geo_build.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "csv.h"
#include "echo.h"
#include "geo_bounds.h"
#include "geo_file.h"

namespace keru::geo {
namespace {

// Kept in the order of enum Column: where is filled by the index used here and read by the enum.
constexpr std::array<std::string_view, 4> Columns = {"zip", "county", "latitude", "longitude"};
enum Column { ZipColumn, CountyColumn, LatitudeColumn, LongitudeColumn };

std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string lowered(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The memcpy puts the value out in the byte order of the machine that builds the file.
void append32(std::string& out, std::uint32_t value) {
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}
void append16(std::string& out, std::uint16_t value) {
    char bytes[2];
    std::memcpy(bytes, &value, 2);
    out.append(bytes, 2);
}
// The conversion keeps the two's complement pattern, so -1 is stored as 0xFFFFFFFF.
std::uint32_t bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

// Works on digits, not floating point, so up to six decimals are kept exactly: "-73.9857" gives 73
// and 985700, then -73985700. The range is left to the caller; at most three whole digits keep the
// result within 32 bits. A plus sign, an exponent, "5." and ".5" all give an empty result.
std::optional<std::int32_t> parseDegrees(std::string_view text) {
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (whole.empty() || whole.size() > 3 || !std::all_of(whole.begin(), whole.end(), isDigit)) return {};
    if (point != std::string_view::npos &&
        (fraction.empty() || fraction.size() > MostDecimals || !std::all_of(fraction.begin(), fraction.end(), isDigit)))
        return {};
    std::int64_t value = 0;
    for (char ch : whole) value = value * 10 + (ch - '0');
    std::int64_t micro = 0;
    // Missing decimals count as zeros, which scales a short fraction to millionths.
    for (std::size_t k = 0; k < 6; ++k) micro = micro * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
    // The carry may reach the whole degrees: a fraction of 9999995 makes micro 1000000, and the
    // sum below takes it in. The sign is put on last, so negative numbers round the same way.
    if (fraction.size() > 6 && fraction[6] >= '5') ++micro;  // round half away from zero
    value = value * Microdegrees + micro;
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Lets readGeoList word its fault. The part before the point is not looked at, so this alone does
// not say that the text is otherwise a number.
bool tooManyDecimals(std::string_view number) {
    std::size_t point = number.find('.');
    if (point == std::string_view::npos || number.size() - point - 1 <= MostDecimals) return false;
    return std::all_of(number.begin() + static_cast<std::ptrdiff_t>(point) + 1, number.end(), isDigit);
}

std::vector<GeoRow> readGeoList(const std::string& fileName, std::string_view text, const std::vector<ZipRow>& zips,
                                Faults& faults) {
    // Every fault with its line: faults keeps those it lists, in line order.
    auto report = [&](int line, const std::string& what) {
        // skip still counts the fault, so the total stays right although its line is not put
        // together.
        if (!faults.kept(line)) return faults.skip();
        faults.add(line, echoed(fileName) + ":" + std::to_string(line) + ": " + what);
    };
    std::map<std::int32_t, const ZipRow*> states;
    // The map points into zips, which must stay unchanged while it is in use.
    for (const ZipRow& row : zips) states[row.zip] = &row;
    // Only the good rows are kept, at most one for each ZIP code of zips: the
    // records are read one at a time, a record whose quoting is broken never
    // on the line of another, and a fault of the header said once all the
    // faults of quoting are known.
    std::map<std::int32_t, GeoRow> byZip;
    std::map<std::int32_t, int> seen;  // the first line of each ZIP code, good or bad
    std::array<std::size_t, Columns.size()> where{};
    bool sawHeader = false, header = false;
    bool bareReturns = false;  // the header holds a carriage return that ends no line
    std::string twice;         // a column named twice: which of the two to read would be a guess
    int headerLine = 1, lastLine = 1;
    std::size_t width = 0;
    forEachCsvRecord(text, report, [&](int line, const std::vector<std::string_view>& fields) {
        lastLine = line;
        if (!sawHeader) {
            sawHeader = header = true;
            headerLine = line;
            width = fields.size();
            for (std::string_view f : fields) bareReturns = bareReturns || f.find('\r') != f.npos;
            for (std::size_t c = 0; header && c < Columns.size(); ++c) {
                auto named = [&](std::string_view f) { return lowered(trimmed(f)) == Columns[c]; };
                auto found = std::find_if(fields.begin(), fields.end(), named);
                // A missing column ends the loop and leaves where[c] one past the last field;
                // header is then false, so no row reads that position.
                header = found != fields.end();
                where[c] = static_cast<std::size_t>(found - fields.begin());
                auto again = header ? std::find_if(found + 1, fields.end(), named) : fields.end();
                if (again != fields.end() && twice.empty())
                    twice = "the column " + std::string(Columns[c]) + " is named twice (fields " +
                            std::to_string(where[c] + 1) + " and " + std::to_string(again - fields.begin() + 1) + ")";
            }
            return;
        }
        // After an unusable header the rows are not judged, but reading goes on so that broken
        // quoting further down is still reported.
        if (!header || !twice.empty()) return;
        // Call this only after the width test below: where holds positions less than width, and a
        // shorter row would be read past its end.
        auto field = [&](Column c) { return trimmed(fields[where[c]]); };
        if (fields.size() != width) {
            report(line, "expected " + std::to_string(width) + " fields, found " + std::to_string(fields.size()));
            return;
        }
        std::string zipText = field(ZipColumn);
        if (zipText.size() != 5 || !std::all_of(zipText.begin(), zipText.end(), isDigit)) {
            report(line, "ZIP code \"" + echoed(zipText) + "\" is not five digits");
            return;
        }
        // Five checked digits cannot make stoi throw, and leading zeros drop out: 00501 becomes
        // 501.
        GeoRow row{std::stoi(zipText), field(CountyColumn), false, 0, 0};
        auto listed = states.find(row.zip);
        if (listed == states.end()) {
            report(line, "ZIP code " + zipText + " is not in the ZIP list");
            return;
        }
        // Noted before the other fields are judged, so a second row is a repeat even when the
        // first was bad, and a bad row's ZIP code is not also reported as having no row.
        if (auto [earlier, fresh] = seen.emplace(row.zip, line); !fresh) {
            report(line, "ZIP code " + zipText + " is given again (line " + std::to_string(earlier->second) + ")");
            return;
        }
        bool good = true;
        if (!row.county.empty() && !validCountyName(row.county)) {
            report(line, "county name is not printable UTF-8 of at most 100 bytes");
            good = false;
        }
        std::string latitudeText = field(LatitudeColumn), longitudeText = field(LongitudeColumn);
        // Both empty is allowed: the row is then kept without a location.
        if (latitudeText.empty() != longitudeText.empty()) {
            report(line, "a latitude needs a longitude and a longitude a latitude");
            good = false;
        } else if (!latitudeText.empty()) {
            std::optional<std::int32_t> latitude = parseDegrees(latitudeText);
            std::optional<std::int32_t> longitude = parseDegrees(longitudeText);
            auto problem = [](const std::string& text, const char* what, const char* range) {
                return std::string(what) + " \"" + echoed(text) + "\"" +
                       (tooManyDecimals(text) ? " has more than " + std::to_string(MostDecimals) + " digits after the point"
                                              : std::string(" is not a number of degrees from ") + range);
            };
            if (!latitude || *latitude < -90 * Microdegrees || *latitude > 90 * Microdegrees) {
                report(line, problem(latitudeText, "latitude", "-90 to 90"));
                good = false;
            }
            if (!longitude || *longitude < -180 * Microdegrees || *longitude > 180 * Microdegrees) {
                report(line, problem(longitudeText, "longitude", "-180 to 180"));
                good = false;
            }
            // good may also be false because of the county name; the bounds are then not tested.
            if (good) {
                row.located = true;
                row.latitude = *latitude;
                row.longitude = *longitude;
                const std::string& state = listed->second->state;
                if (!hasBounds(state)) {
                    report(line, "ZIP code " + zipText + " of " + state +
                                     " can have no coordinates: keru knows no bounds for " + state);
                    good = false;
                } else if (!insideState(state, row.latitude, row.longitude)) {
                    // Tries the mirrored longitude to explain the fault: a NY point at 74.0 misses
                    // the widened box of -80.3 to -71.3, but -74.0 falls inside.
                    bool flipped = insideState(state, row.latitude, -row.longitude);
                    report(line, "ZIP code " + zipText + " at " + latitudeText + "," + longitudeText + " is outside " +
                                     state + " (" + boundsText(state) + ")" +
                                     (flipped ? "; the longitude has the wrong sign" : ""));
                    good = false;
                }
            }
        }
        if (good) byZip.emplace(row.zip, row);
    });
    // Both header faults wait until the whole list is read, and both return no rows before the
    // search for absent ZIP codes, which would otherwise report every one of them.
    if (header && !twice.empty()) {
        report(headerLine, twice);
        return {};
    }
    if (!header) {
        report(headerLine, std::string("the first row must name the columns zip, county, latitude and longitude") +
                               (bareReturns ? "; its lines end in a carriage return alone, not a line feed" : ""));
        return {};
    }
    std::set<std::string> counties;
    for (const auto& entry : byZip) counties.insert(entry.second.county);
    counties.erase("");
    // geoFileBytes numbers the names in 16 bits, so their count needs a limit. No single line is
    // at fault, so the last one read is named.
    if (counties.size() > MaxCounties)
        report(lastLine, "more than " + std::to_string(MaxCounties) + " county names");
    std::vector<GeoRow> rows;
    rows.reserve(zips.size());
    // Walking zips rather than byZip gives the result the order of the ZIP list.
    for (const ZipRow& zip : zips) {
        auto found = byZip.find(zip.zip);
        if (found != byZip.end()) {
            rows.push_back(found->second);
            continue;
        }
        if (seen.count(zip.zip)) continue;  // its row was bad, and said so
        char digits[8];
        std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(zip.zip));
        faults.add(Faults::AfterEveryLine, echoed(fileName) + ": no row for ZIP code " + digits + " (line " +
                                               std::to_string(zip.line) + " of the ZIP list)");
    }
    return rows;
}

// Appends to problems without clearing it, and passes on just the faults kept, at most
// MaxFaultsListed of them.
std::vector<GeoRow> readGeoList(const std::string& fileName, std::string_view text, const std::vector<ZipRow>& zips,
                                std::vector<std::string>& problems) {
    Faults faults;
    std::vector<GeoRow> rows = readGeoList(fileName, text, zips, faults);
    for (std::string& fault : faults.listed()) problems.push_back(std::move(fault));
    return rows;
}

// The parts follow one another as header, ZIP records, county offsets, county text, cells and
// points. A point is stored as the index of its row, so rows must not be reordered between these
// steps.
std::string geoFileBytes(const std::vector<GeoRow>& rows) {
    // County names, each stored once, numbered from 1 in byte order.
    std::map<std::string, std::uint16_t> countyNumbers;
    // Names go in with number 0 first, because their numbers depend on the sorted order, which is
    // known once all are in.
    for (const GeoRow& row : rows)
        if (!row.county.empty()) countyNumbers[row.county] = 0;
    std::uint16_t number = 0;
    std::string text;
    // There is one more offset than there are names: county n runs from offsets[n - 1] to
    // offsets[n]. Adams and Kings give 0, 5 and 10.
    std::vector<std::uint32_t> offsets{0};
    for (auto& [name, n] : countyNumbers) {
        n = ++number;
        text += name;
        offsets.push_back(static_cast<std::uint32_t>(text.size()));
    }

    // Points by cell, and within a cell by record number, that is by ZIP code.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> points;  // cell key, record
    for (std::uint32_t i = 0; i < rows.size(); ++i)
        if (rows[i].located) points.push_back({cellKey(rows[i].latitude, rows[i].longitude), i});
    std::sort(points.begin(), points.end());

    std::string out(Magic, sizeof Magic);
    append32(out, Version);
    append32(out, static_cast<std::uint32_t>(rows.size()));
    append32(out, static_cast<std::uint32_t>(countyNumbers.size()));
    append32(out, static_cast<std::uint32_t>(text.size()));
    // A position, not a pointer, since later appends may move the buffer.
    std::size_t cellCountAt = out.size();
    append32(out, 0);  // cells, known below
    append32(out, static_cast<std::uint32_t>(points.size()));
    append32(out, bits(CellMicrodegrees));
    out.resize(HeaderBytes, '\0');

    for (const GeoRow& row : rows) {
        // Without coordinates the position and vector are written as zeros; the HasCoordinates
        // flag tells such a record from a real point at 0,0.
        Vector at = row.located ? unitVector(row.latitude, row.longitude) : Vector{0, 0, 0};
        append32(out, static_cast<std::uint32_t>(row.zip));
        append32(out, bits(row.located ? row.latitude : 0));
        append32(out, bits(row.located ? row.longitude : 0));
        append32(out, bits(at.x));
        append32(out, bits(at.y));
        append32(out, bits(at.z));
        // 0 stands for no county, which is why the numbers begin at 1.
        append16(out, row.county.empty() ? 0 : countyNumbers[row.county]);
        append16(out, row.located ? HasCoordinates : 0);
    }
    for (std::uint32_t offset : offsets) append32(out, offset);
    out += text;
    // Rounds the length up to a multiple of four, so the 32-bit values that follow stay aligned
    // within the file: 10 becomes 12, and 12 stays 12.
    out.resize((out.size() + 3) / 4 * 4, '\0');
    std::uint32_t cells = 0;
    for (std::size_t p = 0; p < points.size(); ++p) {
        // A cell gets one entry, at the first of its points, which the sort has put side by side.
        // Points in cells 7, 7 and 9 give the entries (7, 0) and (9, 2); a cell's points end where
        // the next entry's begin, or at the last point.
        if (p > 0 && points[p].first == points[p - 1].first) continue;
        append32(out, points[p].first);
        append32(out, static_cast<std::uint32_t>(p));
        ++cells;
    }
    for (const auto& point : points) append32(out, point.second);
    // Fills in the count left as 0 in the header, now that the cells have been written.
    std::memcpy(out.data() + cellCountAt, &cells, 4);
    return out;
}

}  // namespace keru::geo
