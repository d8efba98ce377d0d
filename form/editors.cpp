// Typing in one kind of field forgets the other kind: a key in the zip field
// blanks city and state, a key in the city or state field blanks the zip.
// Blanking keeps each cell's colour; showing writes in the standing 0x0E.
#include "form/editors.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "app/form_state.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "form/nav_buttons.h"
#include "postal/lookups.h"

namespace havrel {
namespace {

constexpr std::int16_t widestText() {
    std::int16_t widest = 0;
    for (const FieldGeometry& f : Fields)
        if (textWidth(f) > widest) widest = textWidth(f);
    return widest;
}
constexpr auto Blanks = spaceFilled<widestText() + 1>();

void blank(std::int16_t focus) {
    const FieldGeometry& f = field(focus);
    console::setCursor(f.firstColumn, f.row);
    console::printPlain(Blanks.data() + (widestText() - textWidth(f)));
}

void blankZip() { blank(FocusZip); }
void blankCity() { blank(FocusCity); }
void blankState() { blank(FocusState); }

template <std::size_t N>
void show(std::int16_t focus, std::array<char, N>& text, std::int16_t length) {
    const FieldGeometry& f = field(focus);
    text[length] = 0;
    console::setCursor(f.firstColumn, f.row);
    // A field can hold a name from the data file, whatever its bytes.
    console::printCellsAtCursor(text.data(), length);
}

bool isDigit(std::uint8_t key) { return key >= '0' && key <= '9'; }
bool isLetter(std::uint8_t key) { return key >= 'A' && key <= 'Z'; }

// The length behind each field's cursor, by focus.
constexpr std::int16_t FormState::*FieldLengths[] = {
    &FormState::zipLength,
    &FormState::cityLength,
    &FormState::stateLength,
};
static_assert(std::size(FieldLengths) == Fields.size());

}  // namespace

void placeCursorInFocusedField() {
    const FieldGeometry& f = field(state.focus);
    console::setCursor(static_cast<std::int16_t>(f.firstColumn + state.*FieldLengths[state.focus]), f.row);
}

void editZip() {
    std::uint8_t key = state.lastKey;
    blankZip();
    blankCity();
    blankState();
    state.cityLength = 0;
    state.stateLength = 0;
    if (key == console::KeyBackspace && state.zipLength > 0) {
        --state.zipLength;
        drawNavButtons(NavNone);
    }
    if (isDigit(key)) {
        // A digit after a complete code starts a new one.
        if (state.zipLength == ZipCapacity) {
            state.zipLength = 0;
            drawNavButtons(NavNone);
        }
        state.zipText[state.zipLength++] = static_cast<char>(key);
    }
    show(FocusZip, state.zipText, state.zipLength);
    if (state.zipLength == ZipCapacity) lookUpZip();
}

void editCity() {
    std::uint8_t key = state.lastKey;
    blankZip();
    blankCity();
    state.zipLength = 0;
    drawNavButtons(NavNone);
    if (key == console::KeyBackspace && state.cityLength > 0) --state.cityLength;
    if ((isLetter(key) || key == ' ') && state.cityLength < CityCapacity)
        state.cityText[state.cityLength++] = static_cast<char>(key);
    show(FocusCity, state.cityText, state.cityLength);
    // Any key that leaves the field full counts as ENTER.
    if (state.cityLength == CityCapacity || key == console::KeyEnter) {
        if (state.stateLength == StateCapacity && state.cityLength > 0) {
            lookUpCity();
        } else {
            state.focus = FocusState;
            placeCursorInFocusedField();
        }
    }
}

void editState() {
    std::uint8_t key = state.lastKey;
    blankZip();
    blankState();
    state.zipLength = 0;
    drawNavButtons(NavNone);
    if (key == console::KeyBackspace && state.stateLength > 0) --state.stateLength;
    // A full state is replaced by whatever comes next, except ENTER.
    if (state.stateLength == StateCapacity && key != console::KeyEnter) state.stateLength = 0;
    if (isLetter(key) && state.stateLength < StateCapacity) state.stateText[state.stateLength++] = static_cast<char>(key);
    show(FocusState, state.stateText, state.stateLength);
    if (state.stateLength == StateCapacity) {
        state.focus = FocusCity;
        placeCursorInFocusedField();
    }
}

void clearForm() {
    drawNavButtons(NavNone);
    blankCity();
    blankState();
    blankZip();
    state.zipLength = 0;
    state.cityLength = 0;
    state.stateLength = 0;
    state.focus = FocusZip;
    console::setCursor(field(FocusZip).firstColumn, field(FocusZip).row);
}

}  // namespace havrel
