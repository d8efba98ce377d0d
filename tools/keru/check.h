// Reading a data file whole and checking every rule the lookups rely on:
// counts within the code's range, a file long enough for them, both tables in
// order, ranges that do not overlap, indexes that name records, ZIP codes not
// above 99999, and only code digits where the readers decode a number.
#pragma once

#include <string>
#include <vector>

namespace keru {

// Every rule the bytes of a data file break, one line each naming the
// records concerned; empty for a valid file.
std::vector<std::string> checkDataFile(const std::string& bytes);

// For a file that checkDataFile passes: every byte that build would not
// have written, so that a file both pass dumps to a ZIP list that builds
// back into the same bytes. Names in capitals and single spaces of
// printable characters, states of two capitals, spaces in the unused bytes
// of the counts, nothing after the tables, no two adjacent ranges of one
// city that build would have made one, each city's zip index its first
// range. One line per fault; empty when there is none.
std::vector<std::string> checkRebuildable(const std::string& bytes);

// For a valid file: "N zip ranges holding Z ZIP codes, M cities".
std::string describeDataFile(const std::string& bytes);

}  // namespace keru
