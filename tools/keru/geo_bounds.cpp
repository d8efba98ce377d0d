/*
 * Judges whether a coordinate is plausible for a state by scanning a constant table of boxes. A
 * state may have more than one box, so a point passes when one of them holds it, and the text
 * joins them all. The margin is added when a box is used, in the test and in the text alike, so a
 * message shows the limits that were applied.
 */
#include "geo_bounds.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "geo_file.h"

namespace keru::geo {
namespace {

// Each state's extreme points, rounded outwards; BoundsMargin widens them
// again, since a ZIP code's centre can lie offshore or just over a border.
constexpr Bounds Boxes[] = {
    {"AK", 51.2, 71.5, 172.4, -129.9},  // the Aleutians cross longitude 180
    {"AL", 30.1, 35.1, -88.5, -84.8},   {"AR", 33.0, 36.5, -94.7, -89.6},
    {"AS", -14.6, -11.0, -171.1, -168.1}, {"AZ", 31.3, 37.0, -114.9, -109.0},
    {"CA", 32.5, 42.1, -124.5, -114.1}, {"CO", 36.9, 41.1, -109.1, -102.0},
    {"CT", 40.9, 42.1, -73.8, -71.7},   {"DC", 38.7, 39.0, -77.2, -76.9},
    {"DE", 38.4, 39.9, -75.8, -75.0},   {"FL", 24.4, 31.0, -87.7, -79.9},
    {"FM", 0.8, 10.1, 137.3, 163.1},    {"GA", 30.3, 35.0, -85.7, -80.8},
    {"GU", 13.2, 13.7, 144.6, 145.0},   {"HI", 18.9, 22.3, -160.3, -154.8},
    {"HI", 19.2, 19.4, 166.5, 166.7},   // Wake Island has a Hawaiian ZIP code
    {"IA", 40.3, 43.6, -96.7, -90.1},   {"ID", 41.9, 49.1, -117.3, -111.0},
    {"IL", 36.9, 42.6, -91.6, -87.0},   {"IN", 37.7, 41.8, -88.1, -84.7},
    {"KS", 36.9, 40.1, -102.1, -94.5},  {"KY", 36.4, 39.2, -89.6, -81.9},
    {"LA", 28.9, 33.1, -94.1, -88.8},   {"MA", 41.2, 42.9, -73.6, -69.9},
    {"MD", 37.9, 39.8, -79.5, -75.0},   {"ME", 43.0, 47.5, -71.1, -66.9},
    {"MH", 4.5, 14.7, 160.7, 172.2},    {"MI", 41.6, 48.3, -90.5, -82.4},
    {"MN", 43.4, 49.4, -97.3, -89.4},   {"MO", 35.9, 40.7, -95.8, -89.1},
    {"MP", 14.1, 20.6, 144.9, 146.1},   {"MS", 30.1, 35.0, -91.7, -88.1},
    {"MT", 44.3, 49.1, -116.1, -104.0}, {"NC", 33.8, 36.6, -84.4, -75.4},
    {"ND", 45.9, 49.1, -104.1, -96.5},  {"NE", 39.9, 43.1, -104.1, -95.3},
    {"NH", 42.6, 45.4, -72.6, -70.6},   {"NJ", 38.9, 41.4, -75.6, -73.8},
    {"NM", 31.3, 37.1, -109.1, -103.0}, {"NV", 34.9, 42.1, -120.1, -114.0},
    {"NY", 40.4, 45.1, -79.8, -71.8},   {"OH", 38.4, 42.0, -84.9, -80.5},
    {"OK", 33.6, 37.1, -103.1, -94.4},  {"OR", 41.9, 46.3, -124.6, -116.4},
    {"PA", 39.7, 42.3, -80.6, -74.6},   {"PR", 17.8, 18.6, -68.0, -65.2},
    {"PW", 2.8, 8.2, 131.1, 134.8},     {"RI", 41.1, 42.1, -71.9, -71.1},
    {"SC", 32.0, 35.3, -83.4, -78.5},   {"SD", 42.4, 46.0, -104.1, -96.4},
    {"TN", 34.9, 36.7, -90.4, -81.6},   {"TX", 25.8, 36.6, -106.7, -93.5},
    {"UT", 36.9, 42.1, -114.1, -109.0}, {"VA", 36.5, 39.5, -83.7, -75.2},
    {"VI", 17.6, 18.5, -65.1, -64.5},   {"VT", 42.7, 45.1, -73.5, -71.4},
    {"WA", 45.5, 49.1, -124.9, -116.9}, {"WI", 42.4, 47.4, -92.9, -86.2},
    {"WV", 37.2, 40.7, -82.7, -77.7},   {"WY", 40.9, 45.1, -111.1, -104.0},
};

double degrees(std::int32_t microdegrees) { return static_cast<double>(microdegrees) / Microdegrees; }

// A longitude taken into -180..180.
double wrapped(double longitude) {
    // One turn is enough, as an edge lies at most the margin beyond 180: an east edge of 179.8
    // widened to 180.3 becomes -179.7.
    if (longitude > 180) return longitude - 360;
    if (longitude < -180) return longitude + 360;
    return longitude;
}

}  // namespace

// insideState gives false both for a state without a box and for a point outside, so a caller asks
// here first to tell the two apart.
bool hasBounds(std::string_view state) {
    return std::any_of(std::begin(Boxes), std::end(Boxes), [&](const Bounds& box) { return state == box.state; });
}

bool insideState(std::string_view state, std::int32_t latitude, std::int32_t longitude) {
    double lat = degrees(latitude), lon = degrees(longitude);
    for (const Bounds& box : Boxes) {
        // A miss goes on to the next box instead of returning, since the state may have another
        // one, as HI does.
        if (state != box.state || lat < box.south - BoundsMargin || lat > box.north + BoundsMargin) continue;
        double west = wrapped(box.west - BoundsMargin), east = wrapped(box.east + BoundsMargin);
        // A box across longitude 180 has its west edge above its east edge, and a point need then
        // pass only one of them. For AK the edges are 171.9 and -129.4: longitude 175 passes the
        // first, -150 the second, -100 neither.
        if (west <= east ? lon >= west && lon <= east : lon >= west || lon <= east) return true;
    }
    return false;
}

std::string boundsText(std::string_view state) {
    std::string text;
    for (const Bounds& box : Boxes) {
        if (state != box.state) continue;
        char part[96];
        // text is still empty at the state's first box, so the separator appears from the second
        // one on.
        std::snprintf(part, sizeof part, "%slat %.1f to %.1f, lon %.1f to %.1f", text.empty() ? "" : "; or ",
                      box.south - BoundsMargin, box.north + BoundsMargin, wrapped(box.west - BoundsMargin),
                      wrapped(box.east + BoundsMargin));
        text += part;
    }
    return text;
}

}  // namespace keru::geo
