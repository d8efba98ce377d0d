// Answering ZIP code and city queries from the shell with the searches the
// form uses, one data file open for a whole batch of queries.
#pragma once

#include <cstdint>
#include <string>

#include "output.h"

namespace keru {

// Opens the data file for queries: path, or when it is empty the file the
// form would find, a regular file no longer than the format allows, mapped
// once. False, having said why on standard error, when there is no usable
// file.
bool openForQueries(const std::string& path);
void closeAfterQueries();

// Prints "ZIP,CITY,STATE" for a five-digit ZIP code; false, having named the
// query on standard error, when it finds nothing.
bool queryZip(const std::string& zip, Output& out);

// Every answer goes out through this: one row for a ZIP code and the 23
// bytes of its city record, "ZIP,CITY,STATE" and a line end, the name as
// UTF-8 and quoted as CSV needs.
void putRecord(Output& out, std::int32_t zip, const char* cityRecord);

// Prints the first city of state whose name begins with prefix, as
// "ZIP,CITY,STATE" with its first ZIP code; with all, every such city, a row
// for each of its ZIP codes. False, having named the query on standard
// error, when nothing matches.
bool queryCity(const std::string& state, const std::string& prefix, bool all, Output& out);

}  // namespace keru
