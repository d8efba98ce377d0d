// Writing a valid data file back out as the CSV ZIP list it can be built
// from: the header zip,city,state, then one row per ZIP code, ascending.
#pragma once

#include <cstdint>
#include <string>

namespace keru {

// The CSV text of a data file that checkDataFile passes.
std::string dumpDataFile(const std::string& bytes);

// A ZIP code, its city and its state as one CSV row, without the line end.
std::string csvRow(std::int32_t zip, const char* cityRecord);

}  // namespace keru
