// Where each state and territory lies, as a generous box of latitude and
// longitude, so that a build can refuse a coordinate that cannot be right
// (most often a longitude of the wrong sign).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keru::geo {

struct Bounds {
    const char* state;
    double south, north;  // degrees
    double west, east;    // degrees; west above east for a box across longitude 180 (Alaska)
};

inline constexpr double BoundsMargin = 0.5;  // degrees added on every side of every box

// Whether keru knows where a state or territory lies; not for the military
// AA, AE and AP, whose post offices are abroad.
bool hasBounds(std::string_view state);

// Whether a point (microdegrees) lies in one of the state's widened boxes.
bool insideState(std::string_view state, std::int32_t latitude, std::int32_t longitude);

// "lat 32.0 to 42.6, lon -125.0 to -113.6", the state's widened boxes as text.
std::string boundsText(std::string_view state);

}  // namespace keru::geo
