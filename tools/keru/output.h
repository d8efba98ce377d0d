// The rows keru zip and keru city print: CSV (ZIP,CITY,STATE) or one JSON
// object a line, and, with --keep-misses, a row for a query that found
// nothing, so that the output stays line for line with the queries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace keru {

namespace geo {
struct File;
}

struct OutputOptions {
    bool json = false;        // --json: {"zip":"90210","city":"BEVERLY HILLS","state":"CA"}
    bool keepMisses = false;  // --keep-misses: a row for every query, found or not
};

// Set once, from the command line, before the first row.
void setOutputOptions(const OutputOptions& options);

// zip --long: every ZIP code's row goes on with its county, latitude and
// longitude from file (mapped, open while rows are made), empty fields in
// CSV and null in JSON where it has none, and said on standard error. A ZIP
// code that file does not hold at all (a keru.geo of another list) gets the
// same empty fields, and is named with why on standard error: mismatch says
// what, e.g. "not in keru.geo, which does not match keru.dat". Null file:
// rows as before.
void setLongRows(const geo::File* file, const std::string& mismatch);

// How many rows since setLongRows lacked their keru.geo record.
std::size_t longRowsMissing();

// The CSV header line for the rows being made, without the line end:
// zip,city,state, and county,latitude,longitude after it with --long.
const char* csvHeader();

// The row of a ZIP code found in a city record (23 bytes, code page 437),
// without the line end.
std::string resultRow(std::int32_t zip, const char* cityRecord);

// With --keep-misses, print the row of a query that found nothing: the
// query's own fields as typed, the others empty (CSV) or left out (JSON),
// and "found":false. A ZIP query (a ZIP code, ZIP+4 or prefix) gives
// 90211,, or {"zip":"90211","found":false}; a city query ,PREFIX,STATE or
// {"city":"PREFIX","state":"STATE","found":false}. Each gives found back and
// prints nothing when found is true.
bool keepZipMiss(bool found, std::FILE* out, std::string_view zip);
bool keepCityMiss(bool found, std::FILE* out, std::string_view state, std::string_view prefix);

// With --keep-misses, prints the row of a blank input line: ",," or
// {"found":false}.
void keepBlank(std::FILE* out);

// Text as a JSON string, in quotes: ", \ and the control characters (C0,
// DEL, C1) escaped, \" \\ and \u00XX; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view text);

// Text made safe to echo into a CSV field: bytes that are not UTF-8 and
// the control characters become U+FFFD, then quoted as CSV needs.
std::string csvEcho(std::string_view text);

}  // namespace keru
