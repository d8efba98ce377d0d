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

void runButton(ButtonAction action) {
    switch (action) {
        case ButtonAction::Close:
            state.lastKey = console::KeyEscape;
            break;
        case ButtonAction::Previous:
            browsePrevious();
            break;
        case ButtonAction::Next:
            browseNext();
            break;
        case ButtonAction::Help:
            showHelp();
            break;
        case ButtonAction::CloseHelp:  // only on the help page, which tests it itself
            break;
    }
}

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
        if (++state.focus >= FieldCount) state.focus = FocusZip;
        return;
    }
    // Three tests, one after the other: an editor that moves the focus on
    // hands the same key to the next field's editor in this pass.
    if (state.focus == FocusZip) editZip();
    if (state.focus == FocusCity) editCity();
    if (state.focus == FocusState) editState();
}

// The fields test their own row; the buttons share one row test, made
// before any of them acts.
void actOnLeftPress() {
    for (const FieldGeometry& f : Fields) {
        if (mouseOver(f, state.mouseColumn, state.mouseRow)) state.focus = f.focus;
    }
    if (!mouseOnRow(state.mouseRow, ButtonRow)) return;
    // Each button reads the column afresh: an earlier button's action may
    // have polled the mouse while it waited for the release.
    for (const ButtonGeometry& b : Buttons) {
        if (mouseInColumns(state.mouseColumn, b.firstColumn, b.lastColumn)) runButton(b.action);
    }
}

}  // namespace

void startForm() {
    console::putScreenImage(MainScreenImage);
    mouseService(MouseInit);
    console::setCursor(field(FocusZip).firstColumn, field(FocusZip).row);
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
