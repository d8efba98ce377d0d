// Reading the county and coordinate list (CSV: zip, county, latitude,
// longitude, one row per ZIP code of the ZIP list) and writing keru.geo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip_list.h"

namespace keru::geo {

struct GeoRow {
    std::int32_t zip;
    std::string county;                 // UTF-8, empty for none
    bool located;                       // latitude and longitude were given
    std::int32_t latitude, longitude;   // microdegrees
};

// Numbers take at most this many digits after the point: far past what a
// coordinate or a radius can mean, and a bound on what one may hold.
inline constexpr std::size_t MostDecimals = 15;

// A decimal number of degrees as written in the list or on the command line:
// an optional minus, 1 to 3 digits, optionally a point and 1 to MostDecimals more,
// nothing else (no exponent, no NaN or infinity, no blanks), rounded to
// microdegrees. Nothing when the text is not such a number.
std::optional<std::int32_t> parseDegrees(std::string_view text);

// Whether a number's digits after the point are more than MostDecimals: the
// reason to give when parseDegrees (or a radius) refuses it.
bool tooManyDecimals(std::string_view number);

// The rows of the list for every ZIP code of zips, in the same order. Every
// fault goes to faults as "FILE:LINE: what is wrong": a bad number, a
// latitude or longitude given without the other, a point outside the box of
// the ZIP code's state (with a hint when the other sign of the longitude
// would fit), a county name that is not printable UTF-8, a ZIP code given
// twice or missing from either list.
std::vector<GeoRow> readGeoList(const std::string& fileName, std::string_view text, const std::vector<ZipRow>& zips,
                                Faults& faults);
// The same, with the faults listed (the first MaxFaultsListed) in problems.
std::vector<GeoRow> readGeoList(const std::string& fileName, std::string_view text, const std::vector<ZipRow>& zips,
                                std::vector<std::string>& problems);

// The bytes of keru.geo for the rows (ascending, as readGeoList gives them).
std::string geoFileBytes(const std::vector<GeoRow>& rows);

}  // namespace keru::geo
