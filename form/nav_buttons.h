// The "< Previous" and "Next >" buttons: a display of what can be browsed.
#pragma once

#include <cstdint>

namespace havrel {

enum NavMask : std::int16_t {
    NavBoth = 0,        // both enabled
    NavNoNext = 1,      // "Next >" disabled
    NavNoPrevious = 2,  // "< Previous" disabled
    NavNone = 3,        // both disabled
};

// Redraws both labels from the mask, then waits until a held left button is
// released; leaves the cursor where it was and the attribute at 0x0E.
void drawNavButtons(std::int16_t mask);

}  // namespace havrel
