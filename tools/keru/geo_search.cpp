#include "geo_search.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace keru::geo {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double CellDegrees = static_cast<double>(CellMicrodegrees) / Microdegrees;
// Widens every cap a little so that rounding in the cell arithmetic cannot
// leave out a cell holding a point on its edge; about 6 metres.
constexpr double CapMargin = 1e-6;

// Calls visit(first, end) for each run of points in the cells that the cap
// of angular radius cap around the centre can touch: per grid row, one or
// two runs of columns (two where the cap crosses longitude 180).
template <typename Visit>
void forEachRun(const File& file, const Centre& centre, double cap, Visit visit) {
    if (cap >= Pi) {
        visit(0u, file.points);
        return;
    }
    double latitude = static_cast<double>(centre.latitude) / Microdegrees;
    double longitude = static_cast<double>(centre.longitude) / Microdegrees;
    double capDegrees = cap * 180 / Pi;
    double south = latitude - capDegrees, north = latitude + capDegrees;
    std::int32_t rowLow = south <= -90 ? 0 : static_cast<std::int32_t>(std::floor((south + 90) / CellDegrees));
    std::int32_t rowHigh =
        north >= 90 ? GridRows - 1 : static_cast<std::int32_t>(std::floor((north + 90) / CellDegrees));
    rowLow = std::clamp(rowLow, 0, GridRows - 1);
    rowHigh = std::clamp(rowHigh, 0, GridRows - 1);

    // The widest the cap reaches east and west: asin(sin r / cos latitude),
    // unless it holds a pole, when it reaches every longitude.
    std::int32_t columnLow = 0, columnHigh = GridColumns - 1;
    double reach = std::sin(cap) / std::cos(latitude * Pi / 180);
    if (south > -90 && north < 90 && reach < 1) {
        double spread = std::asin(reach) * 180 / Pi;
        columnLow = static_cast<std::int32_t>(std::floor((longitude - spread + 180) / CellDegrees));
        columnHigh = static_cast<std::int32_t>(std::floor((longitude + spread + 180) / CellDegrees));
        if (columnHigh - columnLow + 1 >= GridColumns) columnLow = 0, columnHigh = GridColumns - 1;
    }
    struct Span {
        std::int32_t from, to;
    };
    Span spans[2];
    int spanCount = 0;
    if (columnLow < 0) {
        spans[spanCount++] = {columnLow + GridColumns, GridColumns - 1};
        spans[spanCount++] = {0, columnHigh};
    } else if (columnHigh >= GridColumns) {
        spans[spanCount++] = {columnLow, GridColumns - 1};
        spans[spanCount++] = {0, columnHigh - GridColumns};
    } else {
        spans[spanCount++] = {columnLow, columnHigh};
    }

    for (std::int32_t row = rowLow; row <= rowHigh; ++row) {
        for (int s = 0; s < spanCount; ++s) {
            auto firstKey = static_cast<std::uint32_t>(row * GridColumns + spans[s].from);
            auto lastKey = static_cast<std::uint32_t>(row * GridColumns + spans[s].to);
            std::uint32_t low = 0, high = file.cells;
            while (low < high) {
                std::uint32_t middle = low + (high - low) / 2;
                if (file.cellKeyAt(middle) < firstKey)
                    low = middle + 1;
                else
                    high = middle;
            }
            std::uint32_t end = low;
            while (end < file.cells && file.cellKeyAt(end) <= lastKey) ++end;
            if (end > low) visit(file.cellFirst(low), file.cellFirst(end));
        }
    }
}

// The squared chord, in the vectors' integer units, of an angle.
double chordSquared(double angle) {
    double chord = 2 * std::sin(std::min(angle, Pi) / 2) * UnitScale;
    return chord * chord;
}

double chordSquaredBetween(const Vector& a, const Vector& b) {
    double dx = static_cast<double>(static_cast<std::int64_t>(a.x) - b.x);
    double dy = static_cast<double>(static_cast<std::int64_t>(a.y) - b.y);
    double dz = static_cast<double>(static_cast<std::int64_t>(a.z) - b.z);
    return dx * dx + dy * dy + dz * dz;
}

// The record at point p, or false (marking the file damaged) if it names none.
bool pointRecord(const File& file, std::uint32_t p, Record& record) {
    std::uint32_t index = file.pointAt(p);
    if (index >= file.records) {
        file.damaged = true;
        return false;
    }
    record = file.record(index);
    return true;
}

}  // namespace

Centre centreAt(std::int32_t latitude, std::int32_t longitude) {
    return {latitude, longitude, unitVector(latitude, longitude)};
}

void near(const File& file, const Centre& centre, double radius, std::size_t limit, std::vector<Found>& out) {
    out.clear();
    if (!(radius >= 0)) return;
    // The chord test only passes candidates on to the exact one; its bound
    // is a hair wide so that it never turns away a point the angle admits.
    double bound = chordSquared(radius) * (1 + 1e-9) + 4;
    forEachRun(file, centre, radius + CapMargin, [&](std::uint32_t first, std::uint32_t end) {
        Record record;
        for (std::uint32_t p = first; p < end; ++p) {
            if (!pointRecord(file, p, record)) continue;
            if (chordSquaredBetween(record.at, centre.at) > bound) continue;
            double angle = angleBetween(record.at, centre.at);
            if (angle <= radius) out.push_back({angle, record.zip});
        }
    });
    if (limit < out.size()) {
        std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(limit), out.end(), nearer);
        out.resize(limit);
    } else {
        std::sort(out.begin(), out.end(), nearer);
    }
}

bool nearest(const File& file, const Centre& centre, Found& found) {
    if (file.points == 0) return false;
    // Caps of growing size until the best point seen lies inside the cap:
    // every point nearer than it is then in the cells already read.
    for (double cap = 10 / EarthRadiusMiles;; cap *= 4) {
        bool any = false;
        Found best{};
        double bestChord = 0;
        forEachRun(file, centre, cap + CapMargin, [&](std::uint32_t first, std::uint32_t end) {
            Record record;
            for (std::uint32_t p = first; p < end; ++p) {
                if (!pointRecord(file, p, record)) continue;
                // The chord rules out the clearly farther points; the exact
                // angle decides, so that ties go as they do in near.
                double chord = chordSquaredBetween(record.at, centre.at);
                if (any && chord > bestChord * (1 + 1e-9) + 4) continue;
                Found candidate{angleBetween(record.at, centre.at), record.zip};
                if (!any || nearer(candidate, best)) {
                    any = true;
                    best = candidate;
                    bestChord = chord;
                }
            }
        });
        if (any && (best.angle <= cap || cap >= Pi)) {
            found = best;
            return true;
        }
        if (cap >= Pi) return false;  // points, but none readable: the file is damaged
    }
}

}  // namespace keru::geo
