// Radius and nearest queries over the grid of a keru.geo file: only the
// cells that a spherical cap around the centre can touch are read, the
// points in them tested by the chord to the centre.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geo_file.h"

namespace keru::geo {

struct Centre {
    std::int32_t latitude, longitude;  // microdegrees
    Vector at;
};
Centre centreAt(std::int32_t latitude, std::int32_t longitude);

struct Found {
    std::uint64_t chord;  // squared chord to the centre, as chordSquared gives it
    std::uint32_t zip;
    double angle() const { return angleOfChord(chord); }  // radians
};

// The order of an answer: nearest first, equal distances by ZIP code.
inline bool nearer(const Found& a, const Found& b) { return a.chord < b.chord || (a.chord == b.chord && a.zip < b.zip); }

// The largest squared chord whose angle is at most radius (radians): the
// points within radius are those with a chord up to it.
std::uint64_t chordLimit(double radius);

// Every ZIP code with coordinates at most radius (radians) from the centre,
// in the order of nearer, the first limit of them. out is reused.
void near(const File& file, const Centre& centre, double radius, std::size_t limit, std::vector<Found>& out);

// The ZIP code nearest the centre; false when the file has no coordinates.
bool nearest(const File& file, const Centre& centre, Found& found);

}  // namespace keru::geo
