// What keru build --report points out in a ZIP list besides the shortened
// names: names that look like a firm's rather than a place's, and cities of
// one state whose names differ only by a common abbreviation, so that a
// refresh of the list shows them at once. Both are guesses for a person to
// look at; neither stops a build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "build.h"
#include "zip_list.h"

namespace keru {

// A normalised name (capitals) that holds a digit or a word firms use (INC,
// CORP, CO, INSURANCE, FIRMS, SVCS, DEPT, ...), or BANK at its start or
// beside FIRST, NATIONAL or NATL. Town names such as ALUM BANK or STATE FARM
// pass, and so does a firm named like a town (PHILIP MORRIS).
bool looksLikeFirm(const std::string& name);

struct FirmName {
    std::string state;
    std::string name;        // as listed, normalised, before shortening
    std::int32_t firstZip;   // its lowest ZIP code
    std::size_t zipCount;
};

// Every state and name of the list that looks like a firm's, by state and name.
std::vector<FirmName> firmLikeNames(const std::vector<ZipRow>& rows);

struct SpelledTwice {
    std::string state;
    std::vector<std::string> names;  // two or more stored names, in file order
};

// City records of one state whose names become the same when JCT, HTS, ST,
// MT and FT are read as JUNCTION, HEIGHTS, SAINT, MOUNT and FORT, in file order.
std::vector<SpelledTwice> abbreviatedTwice(const Tables& tables);

}  // namespace keru
