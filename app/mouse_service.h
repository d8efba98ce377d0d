// The form's one contact with the mouse driver.
#pragma once

#include <cstdint>

namespace havrel {

enum MouseOperation : std::int16_t {
    MouseShutdown = 0,
    MouseInit = 1,
    MousePoll = 2,
    MouseHide = 3,
    MouseShow = 4,
};

// Carries out one operation. A poll also acts on two buttons while the help
// window is closed: the middle one clears the form (once, however long it is
// held), the right one ends the program.
void mouseService(std::int16_t operation);

// Where the pointer starts, in driver units: the cell above the zip field.
inline constexpr std::int16_t PointerStartX = 152;
inline constexpr std::int16_t PointerStartY = 80;
inline constexpr std::int16_t UnitsPerCell = 8;

}  // namespace havrel
