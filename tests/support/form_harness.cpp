/*
 * Runs the form's main loop on queued keys and scripted mouse readings, and counts what the form
 * asks of the mouse driver. The script and the counters are globals shared with the driver's
 * callbacks. freshForm resets them together with the form state and the console, so it comes first
 * and scriptMouse after it.
 */
#include "support/form_harness.h"

#include <cstdint>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/keyboard.h"
#include "console/mouse_driver.h"
#include "console/screen.h"

namespace havrel::harness {
namespace {

std::vector<MouseStep> script;
std::size_t nextStep = 0;
int reads = 0;
int shown = 0;
int hides = 0;
std::int16_t setX = 0, setY = 0;
std::uintptr_t shallowest = 0, deepest = 0;

console::MouseReading scriptedRead() {
    char marker;
    auto here = reinterpret_cast<std::uintptr_t>(&marker);
    // The address of a local stands for the stack depth. The higher address counts as shallower,
    // as on a stack that grows downwards; 0 means no read yet.
    if (shallowest == 0 || here > shallowest) shallowest = here;
    if (deepest == 0 || here < deepest) deepest = here;
    ++reads;
    // An empty script gives an all-zero reading, and returning here keeps script.back() below
    // valid.
    if (script.empty()) return {};
    MouseStep step = nextStep < script.size() ? script[nextStep++] : MouseStep{0, script.back().column, script.back().row};
    // The driver's positions are eight units to a cell: column 45 becomes 360.
    return {step.buttons, static_cast<std::int16_t>(step.column * 8), static_cast<std::int16_t>(step.row * 8)};
}

constexpr console::MouseDriver ScriptedDriver{
    [] { return console::MouseDriverPresent; },
    [] { ++shown; },
    [] {
        --shown;
        ++hides;
    },
    scriptedRead,
    [](std::int16_t x, std::int16_t y) {
        setX = x;
        setY = y;
    },
};

}  // namespace

void freshForm(bool withMouse) {
    state = FormState{};
    console::clearKeys();
    console::setBackend({});
    console::setPlainOutput(-1);
    console::resetScreen();
    script.clear();
    nextStep = 0;
    reads = 0;
    shown = 0;
    hides = 0;
    setX = setY = 0;
    shallowest = deepest = 0;
    if (withMouse) {
        console::installMouseDriver(ScriptedDriver);
    } else {
        console::uninstallMouseDriver();
    }
    // Comes last, so start-up runs on the reset console with the driver chosen, and its driver
    // calls are counted from zero.
    startForm();
}

// With no key queued this runs no pass at all, so a test that uses the mouse alone has to call
// runPass itself.
void runUntilKeysRead() {
    while (console::pendingKeys() > 0) runPass();
}

void type(std::string_view keys) {
    // The cast keeps bytes above 127 from turning negative where char is signed.
    for (char key : keys) console::pushKey(static_cast<std::uint8_t>(key));
    runUntilKeysRead();
}

void pressExtended(std::uint8_t scanCode) {
    console::pushExtendedKey(scanCode);
    runUntilKeysRead();
}

void scriptMouse(std::vector<MouseStep> steps) {
    script = std::move(steps);
    nextStep = 0;
}

int mouseReads() { return reads; }
int pointerShown() { return shown; }
int pointerHides() { return hides; }
std::int16_t pointerX() { return setX; }
std::int16_t pointerY() { return setY; }
long mouseStackSpread() { return static_cast<long>(shallowest - deepest); }

std::string cells(int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) text += static_cast<char>(console::cellCharacter(column, row));
    return text;
}

// Compares each cell with the first, so a single differing cell gives -1.
int uniformAttribute(int row, int first, int last) {
    int a = console::cellAttribute(first, row);
    for (int column = first; column <= last; ++column)
        if (console::cellAttribute(column, row) != a) return -1;
    return a;
}

// Cut by length, not at a null, so characters left beyond the length do not show.
std::string zipField() { return std::string(state.zipText.data(), static_cast<std::size_t>(state.zipLength)); }
std::string cityField() { return std::string(state.cityText.data(), static_cast<std::size_t>(state.cityLength)); }
std::string stateField() { return std::string(state.stateText.data(), static_cast<std::size_t>(state.stateLength)); }

}  // namespace havrel::harness
