#include "geo_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace keru::geo {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double CellDegrees = static_cast<double>(CellMicrodegrees) / Microdegrees;
// Widens every cap a little so that rounding in the cell arithmetic cannot
// leave out a cell holding a point on its edge; about 6 metres.
constexpr double CapMargin = 1e-6;
constexpr int ZipBits = 17;  // ZIP codes are below 2^17
constexpr std::uint64_t SortKeyLimit = std::uint64_t{1} << (64 - ZipBits);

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
            if (end == low) continue;
            // The grid was checked when the file was opened, but a file
            // rewritten in place since shows its new bytes through the
            // mapping: a run must still lie inside the point table.
            std::uint32_t from = file.cellFirst(low), to = file.cellFirst(end);
            if (from >= to || to > file.points) {
                file.damaged = true;
                continue;
            }
            visit(from, to);
        }
    }
}

// Sorts keys (chord << ZipBits | zip, every chord at most bound) ascending.
// Points spread over a disc have squared chords spread about evenly up to
// the bound, so the keys are first dealt into as many buckets as there are
// keys by their chord, which needs no comparison, and an insertion sort
// then only orders each bucket's few keys: a comparison sort would
// mispredict about every other comparison, and on a few hundred keys that
// costs more than the work. Where the points crowd into a few buckets the
// insertion sort would take long, and std::sort does it instead.
void sortKeys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& spare, std::uint64_t bound) {
    constexpr std::size_t MaxBucket = 32;
    std::size_t n = keys.size();
    if (n < 32) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    static std::vector<std::uint32_t> starts;
    starts.assign(n + 1, 0);
    // Rounding may move a key a bucket either way, but the same chord always
    // lands in the same bucket and a larger one never in an earlier bucket,
    // so the buckets are in order.
    double scale = static_cast<double>(n) / (static_cast<double>(bound) + 1);
    auto bucket = [&](std::uint64_t key) {
        auto b = static_cast<std::size_t>(static_cast<double>(key >> ZipBits) * scale);
        return b < n ? b : n - 1;
    };
    for (std::uint64_t key : keys) ++starts[bucket(key) + 1];
    std::uint32_t largest = 0;
    for (std::size_t b = 1; b <= n; ++b) {
        largest = std::max(largest, starts[b]);
        starts[b] += starts[b - 1];
    }
    if (largest > MaxBucket) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    spare.resize(n);
    for (std::uint64_t key : keys) spare[starts[bucket(key)]++] = key;
    keys.swap(spare);
    for (std::size_t k = 1; k < n; ++k) {
        std::uint64_t key = keys[k];
        std::size_t at = k;
        while (at > 0 && keys[at - 1] > key) {
            keys[at] = keys[at - 1];
            --at;
        }
        keys[at] = key;
    }
}

// The record at point p, or false (marking the file damaged) if it names
// none, or one that is not sound (unless every record is known to be) or
// has no coordinates. Inline: near and nearest read it for every point of
// a cap.
[[gnu::always_inline]] inline bool pointRecord(const File& file, std::uint32_t p, Record& record) {
    std::uint32_t index = file.pointAt(p);
    if (index >= file.records) {
        file.damaged = true;
        return false;
    }
    record = file.record(index);
    if (!record.located() || (!file.everyRecordSound && !file.sound(index, record))) {
        file.damaged = true;
        return false;
    }
    return true;
}

}  // namespace

Centre centreAt(std::int32_t latitude, std::int32_t longitude) {
    return {latitude, longitude, unitVector(latitude, longitude)};
}

std::uint64_t chordLimit(double radius) {
    if (!(radius >= 0)) return 0;
    if (radius >= Pi) return UINT64_MAX;
    // Near the chord of the radius, then exactly the last one whose angle is
    // within it: the angle grows with the chord.
    double estimate = 2 * std::sin(radius / 2) * UnitScale;
    auto guess = static_cast<std::uint64_t>(estimate * estimate);
    std::uint64_t slack = guess / (1u << 20) + 64;
    std::uint64_t low = guess > slack ? guess - slack : 0, high = guess + slack;
    while (angleOfChord(high) <= radius) high += high;  // never more than a step or two
    if (angleOfChord(low) > radius) low = 0;
    // angle(low) <= radius < angle(high), unless low is 0 and even that is too far
    if (angleOfChord(low) > radius) return 0;
    while (high - low > 1) {
        std::uint64_t middle = low + (high - low) / 2;
        (angleOfChord(middle) <= radius ? low : high) = middle;
    }
    return low;
}

void near(const File& file, const Centre& centre, double radius, std::size_t limit, std::vector<Found>& out) {
    out.clear();
    if (!(radius >= 0)) return;
    std::uint64_t bound = chordLimit(radius);
    double cap = radius + CapMargin;
    if (bound >= SortKeyLimit) {
        forEachRun(file, centre, cap, [&](std::uint32_t first, std::uint32_t end) {
            Record record;
            for (std::uint32_t p = first; p < end; ++p) {
                if (!pointRecord(file, p, record)) continue;
                std::uint64_t chord = chordSquared(record.at, centre.at);
                if (chord <= bound) out.push_back({chord, record.zip});
            }
        });
        auto order = [](const Found& a, const Found& b) { return nearer(a, b); };
        auto same = [](const Found& a, const Found& b) { return a.chord == b.chord && a.zip == b.zip; };
        std::size_t kept = std::min(limit, out.size());
        bool partial = kept < out.size();
        if (partial)
            std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(kept), out.end(), order);
        else
            std::sort(out.begin(), out.end(), order);
        // A record that a damaged grid lists twice comes out twice, side by side.
        auto sortedEnd = out.begin() + static_cast<std::ptrdiff_t>(kept);
        if (std::adjacent_find(out.begin(), sortedEnd, same) != sortedEnd) {
            file.damaged = true;
            if (partial) std::sort(out.begin(), out.end(), order);
            out.erase(std::unique(out.begin(), out.end(), same), out.end());
            kept = std::min(limit, out.size());
        }
        out.resize(kept);
        return;
    }
    // Up to several hundred miles chord and ZIP code fit one 64-bit key that
    // orders as nearer does, and sorting plain integers is much the faster.
    // The keys are collected straight from the points: only the kept ones
    // become Found.
    // Every point's key is written and only those within the bound are
    // counted, so that whether a point is in costs no mispredicted branch.
    static std::vector<std::uint64_t> keys, spare;
    std::size_t count = 0;
    forEachRun(file, centre, cap, [&](std::uint32_t first, std::uint32_t end) {
        keys.resize(count + (end - first));
        Record record;
        for (std::uint32_t p = first; p < end; ++p) {
            if (!pointRecord(file, p, record)) continue;
            std::uint64_t chord = chordSquared(record.at, centre.at);
            keys[count] = chord << ZipBits | record.zip;
            count += chord <= bound ? 1 : 0;
        }
    });
    keys.resize(count);
    std::size_t kept = std::min(limit, keys.size());
    const bool partial = kept < keys.size() && kept < keys.size() / 8;
    if (partial)
        std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(kept), keys.end());
    else
        sortKeys(keys, spare, bound);
    // A record that a damaged grid lists twice gives one key twice, side by
    // side once sorted: the file is damaged, and the ZIP code given once.
    // All the keys sorted are looked at, so a limit does not hide it.
    auto sortedEnd = keys.begin() + static_cast<std::ptrdiff_t>(partial ? kept : keys.size());
    if (std::adjacent_find(keys.begin(), sortedEnd) != sortedEnd) {
        file.damaged = true;
        if (partial) sortKeys(keys, spare, bound);
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        kept = std::min(limit, keys.size());
    }
    out.resize(kept);
    for (std::size_t k = 0; k < kept; ++k) out[k] = {keys[k] >> ZipBits, static_cast<std::uint32_t>(keys[k] & ((1u << ZipBits) - 1))};
}

bool nearest(const File& file, const Centre& centre, Found& found) {
    if (file.points == 0) return false;
    // A small cap first; if it holds no point, caps four times as wide.
    // Once a point is seen, a cap as wide as its distance holds every point
    // nearer than it, so that cap gives the answer.
    for (double cap = 10 / EarthRadiusMiles;;) {
        bool any = false;
        Found best{};
        forEachRun(file, centre, cap + CapMargin, [&](std::uint32_t first, std::uint32_t end) {
            Record record;
            for (std::uint32_t p = first; p < end; ++p) {
                if (!pointRecord(file, p, record)) continue;
                Found candidate{chordSquared(record.at, centre.at), record.zip};
                if (!any || nearer(candidate, best)) {
                    any = true;
                    best = candidate;
                }
            }
        });
        if (any && (best.angle() <= cap || cap >= Pi)) {
            found = best;
            return true;
        }
        if (cap >= Pi) return false;  // points, but none readable: the file is damaged
        cap = any ? best.angle() : cap * 4;
    }
}

}  // namespace keru::geo
