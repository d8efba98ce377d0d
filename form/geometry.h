// Where things stand on the form, in 1-based screen columns and rows. The
// mouse reports 0-based cells, one less in both. The field and button tables
// below are the only place the form's cells are named: the images are drawn
// from them and the mouse is tested against them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "app/form_state.h"

namespace havrel {

// Colour attributes: low nibble foreground, next three bits background.
namespace attr {
inline constexpr std::uint8_t Shade = 0x07;        // background
inline constexpr std::uint8_t Shadow = 0x08;
inline constexpr std::uint8_t Message = 0x0C;      // "MATCH NOT FOUND"
inline constexpr std::uint8_t FieldText = 0x0E;    // typed and found text; the standing attribute
inline constexpr std::uint8_t EmptyField = 0x0F;
inline constexpr std::uint8_t KeyHint = 0x19;
inline constexpr std::uint8_t FormBox = 0x1F;
inline constexpr std::uint8_t TitleBox = 0x4F;
inline constexpr std::uint8_t HelpWindow = 0x5F;
inline constexpr std::uint8_t Button = 0x70;
inline constexpr std::uint8_t ButtonDisabled = 0x78;
}  // namespace attr

// A field is a band of cells one wider than its text, so that the cursor
// after a full text still stands inside the band. Its label ends two cells
// before the band, leaving one blank cell of the form box between them.
struct FieldGeometry {
    std::int16_t row;
    std::int16_t firstColumn;
    std::int16_t width;  // cells in the band: the text's capacity plus one
    FieldFocus focus;
    std::string_view label;
};

inline constexpr std::int16_t FieldColumn = 37;  // every field starts here

// Indexed by FieldFocus.
inline constexpr std::array<FieldGeometry, 3> Fields{{
    {12, FieldColumn, ZipCapacity + 1, FocusZip, "Zip Code:"},
    {14, FieldColumn, CityCapacity + 1, FocusCity, "City:"},
    {16, FieldColumn, StateCapacity + 1, FocusState, "State:"},
}};
inline constexpr std::int16_t FieldCount = static_cast<std::int16_t>(Fields.size());

constexpr bool fieldsFollowFocus() {
    for (std::size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].focus != static_cast<std::int16_t>(i)) return false;
    return Fields.size() == FocusState + 1;
}
static_assert(fieldsFollowFocus(), "Fields must list one field per FieldFocus, in its order");

constexpr const FieldGeometry& field(std::int16_t focus) { return Fields[static_cast<std::size_t>(focus)]; }
constexpr std::int16_t textWidth(const FieldGeometry& f) { return static_cast<std::int16_t>(f.width - 1); }
constexpr std::int16_t lastColumn(const FieldGeometry& f) { return static_cast<std::int16_t>(f.firstColumn + f.width - 1); }

static_assert(textWidth(field(FocusZip)) == ZipCapacity && textWidth(field(FocusCity)) == CityCapacity &&
              textWidth(field(FocusState)) == StateCapacity);

inline constexpr std::int16_t ZipRow = field(FocusZip).row;
inline constexpr std::int16_t CityRow = field(FocusCity).row;
inline constexpr std::int16_t StateRow = field(FocusState).row;

// What a left press on a button does. The help page's OK button is handled
// by the help window itself; the form's buttons by the main loop.
enum class ButtonAction : std::int16_t { Close, Previous, Next, Help, CloseHelp };

// A run of cells on one row with its label centred in it.
struct ButtonGeometry {
    std::int16_t row;
    std::int16_t firstColumn;
    std::int16_t lastColumn;
    std::string_view label;
    ButtonAction action;
};

constexpr std::int16_t labelColumn(const ButtonGeometry& b) {
    return static_cast<std::int16_t>(b.firstColumn +
                                     (b.lastColumn - b.firstColumn + 1 - static_cast<int>(b.label.size())) / 2);
}

inline constexpr std::int16_t ButtonRow = 18;

// The form's buttons, in the order a left press tests them.
inline constexpr std::array<ButtonGeometry, 4> Buttons{{
    {ButtonRow, 53, 59, "Close", ButtonAction::Close},
    {ButtonRow, 29, 40, "< Previous", ButtonAction::Previous},
    {ButtonRow, 43, 50, "Next >", ButtonAction::Next},
    {ButtonRow, 21, 26, "Help", ButtonAction::Help},
}};

// The form's buttons share one row, which a press tests once before any of
// them acts; an action may poll the mouse and move it off that row.
constexpr bool buttonsShareTheirRow() {
    for (const ButtonGeometry& b : Buttons)
        if (b.row != ButtonRow || b.action == ButtonAction::CloseHelp) return false;
    return true;
}
static_assert(buttonsShareTheirRow());

constexpr const ButtonGeometry& button(ButtonAction action) {
    for (const ButtonGeometry& b : Buttons)
        if (b.action == action) return b;
    return Buttons[0];  // not reached for the actions listed above
}

inline constexpr std::int16_t PreviousLabelColumn = labelColumn(button(ButtonAction::Previous));
inline constexpr std::int16_t NextLabelColumn = labelColumn(button(ButtonAction::Next));
inline constexpr const char* PreviousLabel = "< Previous";
inline constexpr const char* NextLabel = "Next >";
static_assert(button(ButtonAction::Previous).label == PreviousLabel && button(ButtonAction::Next).label == NextLabel);

// The help page's OK button; its cursor stands on the "O".
inline constexpr ButtonGeometry OkButton{20, 21, 34, "OK", ButtonAction::CloseHelp};
inline constexpr std::int16_t OkRow = OkButton.row;
inline constexpr std::int16_t OkFirstColumn = OkButton.firstColumn;
inline constexpr std::int16_t OkLastColumn = OkButton.lastColumn;
inline constexpr std::int16_t OkCursorColumn = labelColumn(OkButton);

// Hit tests in the mouse's 0-based cells.
constexpr bool mouseOnRow(std::int16_t mouseRow, std::int16_t row) { return mouseRow == row - 1; }
constexpr bool mouseInColumns(std::int16_t mouseColumn, std::int16_t first, std::int16_t last) {
    return mouseColumn >= first - 1 && mouseColumn <= last - 1;
}
constexpr bool mouseOver(const FieldGeometry& f, std::int16_t mouseColumn, std::int16_t mouseRow) {
    return mouseOnRow(mouseRow, f.row) && mouseInColumns(mouseColumn, f.firstColumn, lastColumn(f));
}
constexpr bool mouseOver(const ButtonGeometry& b, std::int16_t mouseColumn, std::int16_t mouseRow) {
    return mouseOnRow(mouseRow, b.row) && mouseInColumns(mouseColumn, b.firstColumn, b.lastColumn);
}

}  // namespace havrel
