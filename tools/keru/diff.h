// Comparing two ZIP lists, each a data file or a CSV list: which ZIP codes
// one has and the other lacks, and which moved to another city or state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "faults.h"

namespace keru {

// A ZIP code as a data file would hold it: the name in capitals, shortened
// to the width of a record, both in UTF-8.
struct ListedZip {
    std::int32_t zip;
    std::string city;
    std::string state;
};

// Reads path as a data file when its first byte is a code digit (a CSV list
// cannot begin so), else as a CSV list; rows ascending by ZIP code. False,
// with every fault in faults, when the file cannot be read or is not valid.
bool readListedZips(const std::string& path, std::vector<ListedZip>& rows, Faults& faults);

struct ZipChange {
    enum Kind { Added, Removed, Moved } kind;
    ListedZip before;  // Removed and Moved
    ListedZip after;   // Added and Moved
};

struct ListDifference {
    std::vector<ZipChange> changes;  // ascending by ZIP code
    std::size_t added = 0, removed = 0, moved = 0, same = 0;
};

// Both lists ascending by ZIP code, each ZIP code once, as readListedZips gives.
ListDifference compareLists(const std::vector<ListedZip>& before, const std::vector<ListedZip>& after);

// One line for a change, without the line end: "added ZIP,CITY,STATE",
// "removed ZIP,CITY,STATE" or "moved ZIP,CITY,STATE -> CITY,STATE".
std::string changeLine(const ZipChange& change);

// keru diff OLD NEW: prints a line for each change, then the counts; 0 when
// the lists are the same, 1 when they differ, 2 when the command line is
// wrong or a file cannot be read or is not valid.
int runDiff(const std::vector<std::string>& args);

}  // namespace keru
