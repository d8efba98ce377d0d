// The faults build and diff find in a list, said on standard error. A list
// with thousands of bad lines (a binary file, the wrong file) would bury the
// first faults, which say what is wrong, under the rest: the first
// MaxFaultsListed are listed, then how many more there were.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "echo.h"
#include "messages.h"

namespace keru {

inline constexpr std::size_t MaxFaultsListed = 100;

// Says faults, each a line, the first MaxFaultsListed of them; a line
// "keru: FILE: N more fault(s) not listed" stands for the rest.
inline void sayFaults(const std::vector<std::string>& faults, std::string_view file) {
    for (std::size_t k = 0; k < faults.size() && k < MaxFaultsListed; ++k) sayLine(faults[k]);
    if (faults.size() > MaxFaultsListed)
        sayLine("keru: " + echoed(file) + ": " + std::to_string(faults.size() - MaxFaultsListed) +
                " more fault(s) not listed");
}

}  // namespace keru
