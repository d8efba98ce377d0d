// keru.geo, the optional file of counties and coordinates beside keru.dat,
// and the geometry keru answers from it. The layout is in GEO_FORMAT.md; in
// short: a 64-byte header, one 28-byte record per ZIP code in ascending
// order, the county names, and a sorted grid of half-degree cells listing
// the records that have coordinates, so that a radius or nearest query reads
// only the cells near its centre.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace keru::geo {

inline constexpr char Magic[8] = {'K', 'E', 'R', 'U', '.', 'G', 'E', 'O'};
inline constexpr std::uint32_t Version = 1;
inline constexpr std::size_t HeaderBytes = 64;
inline constexpr std::size_t RecordBytes = 28;
inline constexpr std::size_t CellBytes = 8;
inline constexpr std::size_t PointBytes = 4;

inline constexpr std::int32_t Microdegrees = 1'000'000;
inline constexpr std::int32_t CellMicrodegrees = 500'000;
inline constexpr std::int32_t GridRows = 180 * Microdegrees / CellMicrodegrees;
inline constexpr std::int32_t GridColumns = 360 * Microdegrees / CellMicrodegrees;
// A unit vector component as an integer: 2^26 places a point to within a
// few centimetres, and keeps squared chords under 2^56.
inline constexpr double UnitScale = 67108864.0;  // 2^26

inline constexpr std::uint32_t MaxRecords = 100'000;  // there are no more ZIP codes
inline constexpr std::uint32_t MaxZip = 99'999;
inline constexpr std::uint32_t MaxCounties = 65'535;
inline constexpr std::uint32_t MaxCountyBytes = 100;
inline constexpr std::uint16_t HasCoordinates = 1;

// The longest file the format allows: every count at its highest, the county
// names at their longest, and a cell for every point (there can be no more
// cells than points). keru reads no longer file as a keru.geo.
inline constexpr std::size_t MaxGeoFileBytes =
    HeaderBytes + std::size_t{MaxRecords} * RecordBytes + (std::size_t{MaxCounties} + 1) * 4 +
    (std::size_t{MaxCounties} * MaxCountyBytes + 3) / 4 * 4 + std::size_t{MaxRecords} * (CellBytes + PointBytes);
static_assert(MaxGeoFileBytes == 10'815'708);

inline constexpr double EarthRadiusMiles = 3958.7613;  // mean radius, 6371.0088 km
inline constexpr double EarthRadiusKm = 6371.0088;

// A point on the unit sphere, each component times 2^26 and rounded.
struct Vector {
    std::int32_t x, y, z;
};

// Where a point is: microdegrees, latitude -90..90, longitude -180..180.
Vector unitVector(std::int32_t latitude, std::int32_t longitude);

// How far the squared length of a valid record's vector may be from that of
// a unit vector, UnitScale^2. Each component is within 2 of its exact value
// rounded (as check allows), so within 5/2 of the exact value: v = S u + e,
// |e_i| <= 5/2, and |v|^2 - S^2 = 2 S (u . e) + |e|^2, where |u . e| is at
// most 5/2 (|u_x| + |u_y| + |u_z|) <= 5/2 sqrt 3 and |e|^2 at most 3 (5/2)^2.
// A damaged component is caught by this when it moves the point more than a
// few units along its own axis, or about 24,000 units (2 km) where the
// component is near 0; smaller faults only check finds.
inline constexpr std::uint64_t UnitSquared = std::uint64_t{1} << 52;  // UnitScale^2
inline constexpr std::uint64_t MostLengthError =
    static_cast<std::uint64_t>(5 * std::numbers::sqrt3 * UnitScale + 3 * 2.5 * 2.5) + 1;
static_assert(UnitScale * UnitScale == static_cast<double>(UnitSquared));

// Whether a vector is of unit length, to within MostLengthError. Squares of
// 32-bit components are below 2^62, so their sum fits 64 bits unsigned.
inline bool unitLength(const Vector& v) {
    auto square = [](std::int32_t c) { return static_cast<std::uint64_t>(std::int64_t{c} * c); };
    std::uint64_t length = square(v.x) + square(v.y) + square(v.z);
    return length - (UnitSquared - MostLengthError) <= 2 * MostLengthError;
}

// The squared chord between two points, in the vectors' units: exact, since
// three squares of differences up to 2^27 fit 64 bits. Distances compare as
// their chords do, so searches order and compare by it without any trig.
// A difference of two 32-bit components never overflows 64 bits, nor does
// its square, so the signed arithmetic needs no branch.
inline std::uint64_t chordSquared(const Vector& a, const Vector& b) {
    auto square = [](std::int32_t p, std::int32_t q) {
        std::int64_t d = static_cast<std::int64_t>(p) - q;
        return static_cast<std::uint64_t>(d * d);
    };
    return square(a.x, b.x) + square(a.y, b.y) + square(a.z, b.z);
}

// asin x for 0 <= x <= 1, inline and without branches, to within an ulp or
// two of the library's: a polynomial fitted to asin on [0, 1/2] (Chebyshev,
// 11 terms in x^2, relative error under 1e-15), and above 1/2 the identity
// asin x = pi/2 - 2 asin sqrt((1 - x) / 2), whose argument is again at most
// 1/2. The library's asin is a call with branches of its own, and a batch of
// distances spends a good part of its time in it.
// The polynomial's coefficients, the highest power first, as Horner's rule
// takes them; the batch of distances (geo_rows) steps through the same ones
// in the same order, four or eight at a time, and must give the same values.
inline constexpr double AsinTerms[] = {0.027871289137110143, -0.0068220439806712628, 0.015445133336819308,
                                       0.010289641123624901, 0.014140941807431192,   0.017337192543712077,
                                       0.022373010066676288, 0.030381917485400308,   0.044642857578717755,
                                       0.07499999999726302,  0.16666666666666949};
inline double asinOfUnit(double x) {
    bool high = x > 0.5;
    double y = high ? std::sqrt((1 - x) * 0.5) : x;
    double z = y * y;
    double p = AsinTerms[0];
    for (std::size_t k = 1; k < std::size(AsinTerms); ++k) p = p * z + AsinTerms[k];
    double r = y + y * z * p;
    return high ? std::numbers::pi / 2 - 2 * r : r;
}

// The series of asin to x^11, for x below 0.05 (about 400 miles), where the
// next term is under a rounding step: shorter than the polynomial, and a
// radius query computes one for every ZIP code it finds. Its coefficients
// in x^2, the highest power first.
inline constexpr double AsinSeriesTerms[] = {63.0 / 2816, 35.0 / 1152, 5.0 / 112, 3.0 / 40, 1.0 / 6, 1.0};
inline double asinSeries(double x) {
    double x2 = x * x;
    double t = AsinSeriesTerms[0];
    for (std::size_t k = 1; k < std::size(AsinSeriesTerms); ++k) t = AsinSeriesTerms[k] + x2 * t;
    return x * t;
}
inline constexpr double SeriesBelow = 0.05;

// The great-circle angle in radians of a squared chord, 2 asin(chord / 2):
// the same value as the haversine formula gives.
inline double angleOfChord(std::uint64_t chordSquared) {
    double half = std::sqrt(static_cast<double>(chordSquared)) / (2 * UnitScale);
    if (half < SeriesBelow) return 2 * asinSeries(half);
    return 2 * asinOfUnit(std::min(half, 1.0));
}

inline double angleBetween(const Vector& a, const Vector& b) { return angleOfChord(chordSquared(a, b)); }

// The half-degree cell of a point: row from the south pole, column from
// longitude -180, numbered row * GridColumns + column. The coordinates must
// be in range (coordinatesInRange).
std::uint32_t cellKey(std::int32_t latitude, std::int32_t longitude);

struct Record {
    std::uint32_t zip;
    std::int32_t latitude, longitude;  // microdegrees; 0 without coordinates
    Vector at;                         // 0 without coordinates
    std::uint16_t county;              // 1..county count, 0 for none
    std::uint16_t flags;               // HasCoordinates
    bool located() const { return (flags & HasCoordinates) != 0; }
};

// Whether a record's latitude and longitude are in range, and whether its
// vector is that of them, to the 2 units a component may be off its rounded
// value. What check asks of every located record, and a query of its centre.
bool coordinatesInRange(const Record& r);
bool vectorMatchesCoordinates(const Record& r);  // r's coordinates in range

// A keru.geo file mapped for reading. open checks the header, the length and
// the grid's cell table (O(cells)); everything else is checked where it is
// read, and a fault found there marks the file damaged rather than giving a
// wrong answer. check reads every byte.
struct File {
    const std::uint8_t* base = nullptr;
    std::size_t length = 0;
    std::uint32_t records = 0, counties = 0, countyBytes = 0, cells = 0, points = 0;
    std::size_t recordsAt = 0, countyOffsetsAt = 0, countyTextAt = 0, cellsAt = 0, pointsAt = 0;
    mutable bool damaged = false;
    // Set by checkEveryRecord when every record is sound: the queries of a
    // batch then need not test each record they read again.
    bool everyRecordSound = false;

    Record record(std::uint32_t i) const {  // i < records
        const std::uint8_t* at = base + recordsAt + i * RecordBytes;
        return {word(at), signedWord(at + 4), signedWord(at + 8),
                {signedWord(at + 12), signedWord(at + 16), signedWord(at + 20)}, half(at + 24), half(at + 26)};
    }
    // The county name of a record, UTF-8; empty for none. Marks the file
    // damaged and gives empty when the record names no valid county.
    std::string_view county(const Record& record) const;
    // Whether record i, read as r, may give an answer: a ZIP code, above the
    // one before it and below the one after (the order find relies on), and,
    // with coordinates, a vector of unit length (unitLength). Cheap enough for
    // every record a query answers from; a fault that leaves all this true
    // (a ZIP code changed to another between its neighbours, a low bit of a
    // component) only check finds. A fault in either neighbour fails it too,
    // as which of the two is wrong cannot be told.
    bool sound(std::uint32_t i, const Record& r) const {
        const std::uint8_t* at = base + recordsAt + std::size_t{i} * RecordBytes;
        bool ordered = (i == 0 || word(at - RecordBytes) < r.zip) && (i + 1 >= records || r.zip < word(at + RecordBytes));
        return r.zip <= MaxZip && ordered && (!r.located() || unitLength(r.at));
    }
    // Tests every record once, for a batch of many queries, and notes when
    // all are sound; a damaged one is left for the queries to find where
    // they read it.
    void checkEveryRecord() {
        bool all = true;
        for (std::uint32_t i = 0; i < records; ++i) all &= sound(i, record(i));
        everyRecordSound = all;
    }
    // The record of a ZIP code, by binary search; false if there is none, or
    // if the record, or for a miss either record the search ended between,
    // is not sound, which marks the file damaged and sets hurt.
    bool find(std::uint32_t zip, Record& found, bool& hurt) const;
    bool find(std::uint32_t zip, Record& found) const {
        bool hurt = false;
        return find(zip, found, hurt);
    }
    std::uint32_t cellKeyAt(std::uint32_t c) const { return word(base + cellsAt + c * CellBytes); }
    // The first point of cell c; the point count for c == cells.
    std::uint32_t cellFirst(std::uint32_t c) const {
        return c == cells ? points : word(base + cellsAt + c * CellBytes + 4);
    }
    std::uint32_t pointAt(std::uint32_t p) const { return word(base + pointsAt + p * PointBytes); }  // record index

    // Little-endian words at any offset, read without alignment or aliasing trouble.
    static std::uint32_t word(const std::uint8_t* at) {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    static std::int32_t signedWord(const std::uint8_t* at) {
        std::int32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    static std::uint16_t half(const std::uint8_t* at) {
        std::uint16_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
};

// Maps path; false with the reason in problem (a missing file says so).
bool openFile(const std::string& path, File& file, std::string& problem);
void closeFile(File& file);
// Checks an image of the header and the whole length; the layout offsets are
// filled in. Used by openFile and by check on bytes already read.
bool readLayout(const std::uint8_t* base, std::size_t length, File& file, std::string& problem);

// Every fault of a keru.geo image, one line each; empty for a valid file.
std::vector<std::string> checkGeoFile(const std::string& bytes);
// For a valid file: "N ZIP codes, L with coordinates, C counties, M grid cells".
std::string describeGeoFile(const std::string& bytes);
// A valid file as the CSV that build --geo reads: zip,county,latitude,longitude.
std::string dumpGeoFile(const std::string& bytes);
// A county name a file may hold: 1 to 100 bytes of UTF-8 without control
// characters, no blank at either end.
bool validCountyName(std::string_view name);

// Whether bytes begin as a keru.geo file does.
bool looksLikeGeoFile(std::string_view bytes);

// Microdegrees as the shortest decimal that gives them back: 34090100 is
// "34.0901".
std::string degreesText(std::int32_t microdegrees);

// The file beside a data file: its name with .dat replaced by .geo, or .geo
// added when it does not end in .dat.
std::string geoPathFor(const std::string& dataPath);

}  // namespace keru::geo
