/*
 * Runs the help page as a loop of its own inside the caller's pass. Screen and cursor are saved
 * first, since the image and the OK cursor overwrite both, and put back once a click or a key ends
 * the loop. state.helpActive is 1 for that whole span.
 */
#include "form/help_window.h"

#include "app/form_state.h"
#include "app/mouse_service.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "form/screen_images.h"

namespace havrel {

void showHelp() {
    state.helpActive = 1;
    std::int16_t row = console::cursorRow();
    std::int16_t column = console::cursorColumn();
    mouseService(MouseHide);
    console::ScreenImage saved;
    console::saveScreen(saved);
    console::putScreenImage(HelpScreenImage);
    mouseService(MouseShow);
    console::setCursor(OkCursorColumn, OkRow);

    bool closing = false;
    while (!closing) {
        mouseService(MousePoll);
        // In the mouse's 0-based cells OK is row 19, columns 20 to 33.
        if (state.mouseLeftDown == 1 && state.mouseRow == OkRow - 1 && state.mouseColumn >= OkFirstColumn - 1 &&
            state.mouseColumn <= OkLastColumn - 1)
            closing = true;
        if (console::keyWaiting()) {
            // The closing key is consumed, both codes of an extended one.
            if (console::readKey() == 0) console::readKey();
            closing = true;
        }
    }

    console::restoreScreen(saved);
    mouseService(MouseHide);
    mouseService(MouseShow);
    console::setCursor(column, row);
    state.helpActive = 0;
}

}  // namespace havrel
