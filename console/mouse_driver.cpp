/*
 * Keeps the mouse driver table in use, starting with one whose functions do nothing, so it can be
 * called before any driver is installed.
 */
#include "console/mouse_driver.h"

namespace havrel::console {
namespace {

constexpr MouseDriver NoDriver{
    [] { return std::uint16_t{0}; },
    [] {},
    [] {},
    [] { return MouseReading{}; },
    [](std::int16_t, std::int16_t) {},
};

MouseDriver current = NoDriver;

}  // namespace

void installMouseDriver(const MouseDriver& driver) { current = driver; }
void uninstallMouseDriver() { current = NoDriver; }
const MouseDriver& mouseDriver() { return current; }

}  // namespace havrel::console
