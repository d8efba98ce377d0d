// How keru reads its inputs: a data file only if it is a regular file and no
// longer than the format allows, a ZIP list up to a bound no real list comes
// near. Nothing is read without bound, and nothing waits on a FIFO that was
// given as a data file.
#pragma once

#include <cstdint>
#include <string>

#include "postal/data_format.h"

namespace keru {

// The largest data file the format allows: both counts at their highest.
inline constexpr std::int64_t MaxDataFileBytes = havrel::dataFileLength(havrel::CodeMaxValue, havrel::CodeMaxValue);
static_assert(MaxDataFileBytes == 3'322'336);

// The longest ZIP list keru reads. The bundled list of every ZIP code is
// about 1 MiB; this leaves room for a list of every ZIP code with long names
// and other columns, and stops a device or an endless pipe.
inline constexpr std::int64_t MaxZipListBytes = std::int64_t{64} << 20;

// Reads a data file whole. False with the reason in problem (a line that
// names the file) when it cannot be opened, is not a regular file, is longer
// than MaxDataFileBytes or cannot be read.
bool readDataFile(const std::string& path, std::string& bytes, std::string& problem);

// Reads a file that check and dump take whole: a data file up to
// MaxDataFileBytes as readDataFile does, or a keru.geo (a file that begins as
// one does) up to geo::MaxGeoFileBytes, the longest its own format allows.
bool readDataOrGeoFile(const std::string& path, std::string& bytes, std::string& problem);

// Opens a data file as readDataFile does and gives the descriptor and its
// length, or -1 with the reason in problem.
int openDataFile(const std::string& path, std::int64_t& length, std::string& problem);

// Reads a ZIP list whole: a regular file, a pipe or anything else that reads
// as a stream, up to MaxZipListBytes. False with the reason in problem,
// also for a keru.geo file, which is no list.
bool readZipListFile(const std::string& path, std::string& bytes, std::string& problem);

}  // namespace keru
