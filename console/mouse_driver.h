// The mouse driver the form talks to: five functions, as a table so that the
// terminal's adapter, a scripted test driver or none at all can stand behind
// it. Positions are in driver units, 8 per text cell; buttons are bits:
// 1 left, 2 right, 4 middle.
#pragma once

#include <cstdint>

namespace havrel::console {

inline constexpr std::uint16_t MouseDriverPresent = 0xFFFF;
inline constexpr std::int16_t ButtonLeft = 1;
inline constexpr std::int16_t ButtonRight = 2;
inline constexpr std::int16_t ButtonMiddle = 4;

struct MouseReading {
    std::int16_t buttons = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

struct MouseDriver {
    std::uint16_t (*reset)();                        // 0: status, 0xFFFF when a driver is there
    void (*show)();                                  // 1: show the pointer
    void (*hide)();                                  // 2: hide the pointer
    MouseReading (*read)();                          // 3: buttons and position
    void (*setPosition)(std::int16_t x, std::int16_t y);  // 4: move the pointer
};

// The driver in use; by default none, which makes reset report no driver.
void installMouseDriver(const MouseDriver& driver);
void uninstallMouseDriver();
const MouseDriver& mouseDriver();

}  // namespace havrel::console
