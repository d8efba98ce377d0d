// Reading a data file's two record counts and checking them, and the file's
// length, against the format's limits. Faults come back as text for the
// caller to report under its own name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "postal/data_reader.h"

namespace havrel {

struct DataShape {
    std::int32_t zipRecordCount = 0;
    std::int32_t cityRecordCount = 0;
};

// What is wrong with a data file, as one line without a newline.
struct DataFault {
    std::array<char, 200> text{};
};

// Checks the counts and length (-1: not known) read from a data file against
// the format's limits; on a fault writes what is wrong into message and gives
// false.
bool checkDataFileShape(std::int32_t zipCount, std::int32_t cityCount, std::int64_t length, char* message,
                        std::size_t messageSize);

// Reads both counts through reader into shape and checks them with length.
// A count the file is too short to hold, or that cannot be read, is a fault
// of its own. False with the fault's text on a fault.
bool readDataShape(const DataReader& reader, std::int64_t length, DataShape& shape, DataFault& fault);

}  // namespace havrel
