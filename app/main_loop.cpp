#include "app/main_loop.h"

#include <cstdint>

#include "app/form_state.h"
#include "app/mouse_service.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "form/editors.h"
#include "form/geometry.h"
#include "form/help_window.h"
#include "form/screen_images.h"
#include "postal/locate.h"
#include "postal/lookups.h"

namespace havrel {
namespace {

struct ExtendedKeyAction {
    std::uint8_t scanCode;
    void (*action)();
};

constexpr ExtendedKeyAction ExtendedKeys[] = {
    {console::scan::F1, showHelp},
    {console::scan::PageUp, browsePrevious},
    {console::scan::Up, browsePrevious},
    {console::scan::Left, browsePrevious},
    {console::scan::PageDown, browseNext},
    {console::scan::Down, browseNext},
    {console::scan::Right, browseNext},
    {console::scan::F10, clearForm},
};

// Mouse hit zones in 0-based cells. The fields test their own row; the
// buttons share one row test, made before any of them acts.
struct FieldZone {
    std::int16_t row, firstColumn, lastColumn;
    FieldFocus focus;
};
constexpr FieldZone FieldZones[] = {
    {ZipRow - 1, FieldColumn - 1, FieldColumn + ZipCapacity - 1, FocusZip},
    {CityRow - 1, FieldColumn - 1, FieldColumn + CityCapacity - 1, FocusCity},
    {StateRow - 1, FieldColumn - 1, FieldColumn + StateCapacity - 1, FocusState},
};

void closeButton() { state.lastKey = console::KeyEscape; }

struct ButtonZone {
    std::int16_t firstColumn, lastColumn;
    void (*action)();
};
constexpr std::int16_t ButtonZoneRow = ButtonRow - 1;
constexpr ButtonZone ButtonZones[] = {
    {52, 58, closeButton},
    {28, 39, browsePrevious},
    {42, 49, browseNext},
    {20, 25, showHelp},
};

void runExtendedKey(std::uint8_t scanCode) {
    for (const ExtendedKeyAction& key : ExtendedKeys) {
        if (key.scanCode == scanCode) {
            key.action();
            return;
        }
    }
}

void dispatchKey() {
    std::uint8_t key = console::readKey();
    if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - ('a' - 'A'));
    state.lastKey = key;
    if (key == 0) {
        state.lastKey = console::readKey();
        runExtendedKey(state.lastKey);
        return;
    }
    if (key == console::KeyTab) {
        if (++state.focus > FocusState) state.focus = FocusZip;
        return;
    }
    // Three tests, one after the other: an editor that moves the focus on
    // hands the same key to the next field's editor in this pass.
    if (state.focus == FocusZip) editZip();
    if (state.focus == FocusCity) editCity();
    if (state.focus == FocusState) editState();
}

void actOnLeftPress() {
    for (const FieldZone& zone : FieldZones) {
        if (state.mouseRow == zone.row && state.mouseColumn >= zone.firstColumn && state.mouseColumn <= zone.lastColumn)
            state.focus = zone.focus;
    }
    if (state.mouseRow != ButtonZoneRow) return;
    // Each button reads the column afresh: an earlier button's action may
    // have polled the mouse while it waited for the release.
    for (const ButtonZone& zone : ButtonZones) {
        if (state.mouseColumn >= zone.firstColumn && state.mouseColumn <= zone.lastColumn) zone.action();
    }
}

}  // namespace

void startForm() {
    console::putScreenImage(MainScreenImage);
    mouseService(MouseInit);
    console::setCursor(FieldColumn, ZipRow);
    console::setTextAttribute(attr::FieldText);
}

void runPass() {
    if (console::keyWaiting()) dispatchKey();
    if (state.mouseEnabled == 1) {
        mouseService(MousePoll);
        if (state.mouseLeftDown == 1) actOnLeftPress();
    }
    placeCursorInFocusedField();
}

void endForm() {
    mouseService(MouseShutdown);
    console::clearScreen();
}

int runMainLoop() {
    switch (locateDataFile()) {
        // The message has been printed; the status tells a script or a
        // launcher that the form could not start.
        case LocateResult::NotFound:
        case LocateResult::Damaged:
            return 1;
        case LocateResult::Found:
            break;
    }
    // The backend has said why on standard error when it cannot start.
    if (!console::startBackend()) return 1;
    startForm();
    while (state.lastKey != console::KeyEscape) runPass();
    endForm();
    return 0;
}

}  // namespace havrel
