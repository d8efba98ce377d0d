/*
 * Paints both labels enabled, then overprints those the mask disables: NavNoNext leaves "<
 * Previous" in 0x70 and turns "Next >" to 0x78. Only label cells are rewritten; the rest of each
 * button stays from the form image.
 */
#include "form/nav_buttons.h"

#include "app/form_state.h"
#include "app/mouse_service.h"
#include "console/screen.h"
#include "form/geometry.h"

namespace havrel {
namespace {

void label(std::int16_t column, const char* text) {
    console::setCursor(column, ButtonRow);
    console::printAtCursor("%s", text);
}

}  // namespace

void drawNavButtons(std::int16_t mask) {
    // Read before label() moves the cursor, so that callers in mid-edit keep their place.
    std::int16_t column = console::cursorColumn();
    std::int16_t row = console::cursorRow();
    console::setTextAttribute(attr::Button);
    label(PreviousLabelColumn, PreviousLabel);
    label(NextLabelColumn, NextLabel);
    console::setTextAttribute(attr::ButtonDisabled);
    if (mask & NavNoPrevious) label(PreviousLabelColumn, PreviousLabel);
    if (mask & NavNoNext) label(NextLabelColumn, NextLabel);
    console::setTextAttribute(attr::FieldText);
    console::setCursor(column, row);
    // A click on a button acts once per press: hold here until it is let go.
    if (state.mouseEnabled == 1) {
        while (state.mouseLeftDown == 1) mouseService(MousePoll);
    }
    mouseService(MouseHide);
    mouseService(MouseShow);
}

}  // namespace havrel
