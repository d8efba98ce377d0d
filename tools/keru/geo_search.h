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
    double angle;  // radians from the centre
    std::uint32_t zip;
};

// The order of an answer: nearest first, equal distances by ZIP code.
inline bool nearer(const Found& a, const Found& b) { return a.angle < b.angle || (a.angle == b.angle && a.zip < b.zip); }

// Every ZIP code with coordinates at most radius (radians) from the centre,
// in the order of nearer, the first limit of them. out is reused.
void near(const File& file, const Centre& centre, double radius, std::size_t limit, std::vector<Found>& out);

// The ZIP code nearest the centre; false when the file has no coordinates.
bool nearest(const File& file, const Centre& centre, Found& found);

}  // namespace keru::geo
