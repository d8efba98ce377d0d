// Answering ZIP code and city queries from the shell with the searches the
// form uses, one data file open for a whole batch of queries.
#pragma once

#include <cstdint>
#include <string>

#include "output.h"

namespace keru {

// Opens the data file for queries: path, or when it is empty the file the
// form would find, in the form's order: a regular file no longer than the
// format allows, mapped once, its shape checked. False, having said why on
// standard error, when there is no usable file.
bool openForQueries(const std::string& path);
void closeAfterQueries();

// The path of the data file open for queries (as found, or as given).
const char* queryFilePath();

// Calls each with the 23 bytes of every city record in file order, while the
// file is open for queries.
void forEachCityRecord(void (*each)(const std::uint8_t* record));

// Puts the row of a five-digit ZIP code, or of a ZIP+4 code's first five
// digits (putRecord's row, in the format output.h sets); false, having
// named the query on standard error, when it finds nothing.
bool queryZip(const std::string& zip, Output& out);

// Prints a row for every ZIP code that begins with prefix (one to five
// digits), ascending; false, having named the query, when there is none.
bool queryZipPrefix(const std::string& prefix, Output& out);

// Prints the first city of state whose name begins with prefix, as
// "ZIP,CITY,STATE" with its first ZIP code; with all, every such city, a row
// for each of its ZIP codes. When the form's own search finds nothing, or
// with all, the other spellings of the prefix count too (see spelling.h).
// False, having named the query on standard error, when nothing matches or
// the file has no such state.
bool queryCity(const std::string& state, const std::string& prefix, bool all, Output& out);

}  // namespace keru
