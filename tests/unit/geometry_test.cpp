// The field and button tables against the pictures drawn from them: every
// cell the mouse reacts to is a cell the image shows as that field or that
// button, and no other. The expected target of a cell is read from the
// image alone (its colour and the label in its run), never from the tables.
#include <gtest/gtest.h>

#include <string>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "form/screen_images.h"
#include "support/form_harness.h"

namespace havrel {
namespace {

using console::ScreenImage;

std::uint8_t characterAt(const ScreenImage& image, int column, int row) {
    return image[console::cellOffset(column, row)];
}
std::uint8_t attributeAt(const ScreenImage& image, int column, int row) {
    return image[console::cellOffset(column, row) + 1];
}
bool buttonColoured(std::uint8_t a) { return a == attr::Button || a == attr::ButtonDisabled; }

// The label inside the run of button-coloured cells that holds the cell,
// trimmed; empty when the cell is not on a button.
std::string buttonLabelAt(const ScreenImage& image, int column, int row) {
    if (!buttonColoured(attributeAt(image, column, row))) return "";
    int first = column, last = column;
    while (first > 1 && buttonColoured(attributeAt(image, first - 1, row))) --first;
    while (last < console::ScreenColumns && buttonColoured(attributeAt(image, last + 1, row))) ++last;
    std::string label;
    for (int c = first; c <= last; ++c) label += static_cast<char>(characterAt(image, c, row));
    std::size_t from = label.find_first_not_of(' ');
    return label.substr(from, label.find_last_not_of(' ') - from + 1);
}

// The field whose empty band holds the cell, named by the label at the
// left of the band; -1 when the cell is not in a band.
int fieldAt(const ScreenImage& image, int column, int row) {
    if (attributeAt(image, column, row) != attr::EmptyField) return -1;
    int first = column;
    while (first > 1 && attributeAt(image, first - 1, row) == attr::EmptyField) --first;
    // The form box's text between its frame and the band, trimmed.
    std::string label;
    for (int c = first - 1; c >= 1 && attributeAt(image, c, row) == attr::FormBox && characterAt(image, c, row) != 0xBA; --c)
        label.insert(label.begin(), static_cast<char>(characterAt(image, c, row)));
    std::size_t from = label.find_first_not_of(' ');
    label = from == std::string::npos ? "" : label.substr(from, label.find_last_not_of(' ') - from + 1);
    if (label == "Zip Code:") return FocusZip;
    if (label == "City:") return FocusCity;
    if (label == "State:") return FocusState;
    return -2;  // a band without a known label: fails below
}

TEST(FormGeometry, EveryCellIsHitExactlyWhereTheImageShowsItsTarget) {
    for (int row = 1; row <= console::ScreenRows; ++row) {
        for (int column = 1; column <= console::ScreenColumns; ++column) {
            auto mouseColumn = static_cast<std::int16_t>(column - 1), mouseRow = static_cast<std::int16_t>(row - 1);
            int hitField = -1;
            for (const FieldGeometry& f : Fields)
                if (mouseOver(f, mouseColumn, mouseRow)) hitField = f.focus;
            ASSERT_EQ(hitField, fieldAt(MainScreenImage, column, row)) << column << "," << row;

            std::string hitButton;
            for (const ButtonGeometry& b : Buttons)
                if (mouseOver(b, mouseColumn, mouseRow)) hitButton += std::string(b.label);
            ASSERT_EQ(hitButton, buttonLabelAt(MainScreenImage, column, row)) << column << "," << row;

            std::string ok = mouseOver(OkButton, mouseColumn, mouseRow) ? std::string(OkButton.label) : "";
            ASSERT_EQ(ok, buttonLabelAt(HelpScreenImage, column, row)) << column << "," << row;
        }
    }
}

TEST(FormGeometry, LabelsStandWhereTheDrawingCodeWritesThem) {
    auto expectText = [](const ScreenImage& image, int column, int row, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(characterAt(image, column + static_cast<int>(i), row), static_cast<std::uint8_t>(text[i]))
                << text << " at " << column << "," << row;
    };
    // The button redraw writes the browse labels here, over the image's own.
    expectText(MainScreenImage, PreviousLabelColumn, ButtonRow, PreviousLabel);
    expectText(MainScreenImage, NextLabelColumn, ButtonRow, NextLabel);
    // The help window's cursor stands on the "O" of OK.
    expectText(HelpScreenImage, OkCursorColumn, OkRow, "O");
}

// What one left press in a pass did, told apart by what each action leaves
// behind: the browse steps redraw the buttons (one pointer hide), the help
// window hides the pointer as it opens and as it closes.
std::string effectOfPress(int column, int row, int startFocus) {
    harness::freshForm(true);
    state.focus = static_cast<std::int16_t>(startFocus);
    int hidesBefore = harness::pointerHides();
    // The second reading closes the help page if it opened: left down on OK,
    // at a column of the button row where no button lies, so that no later
    // button acts on it.
    harness::scriptMouse({{1, static_cast<std::int16_t>(column - 1), static_cast<std::int16_t>(row - 1)},
                          {1, static_cast<std::int16_t>(OkCursorColumn - 1), static_cast<std::int16_t>(OkRow - 1)}});
    runPass();
    std::string effect;
    if (state.focus != startFocus) effect += "focus " + std::to_string(state.focus) + ";";
    if (state.lastKey == 27) effect += "close;";
    int hides = harness::pointerHides() - hidesBefore;
    if (hides == 1) effect += "browse;";
    if (hides == 2) effect += "help;";
    if (hides > 2) effect += "hides " + std::to_string(hides) + ";";
    return effect;
}

TEST(FormGeometry, APressInAPassActsOnWhatTheImageShowsThere) {
    for (const ButtonGeometry& b : Buttons)
        ASSERT_FALSE(mouseInColumns(static_cast<std::int16_t>(OkCursorColumn - 1), b.firstColumn, b.lastColumn));
    for (int row = 1; row <= console::ScreenRows; ++row) {
        for (int column = 1; column <= console::ScreenColumns; ++column) {
            std::string expected;
            int target = fieldAt(MainScreenImage, column, row);
            std::string label = buttonLabelAt(MainScreenImage, column, row);
            if (label == "Close") expected = "close;";
            else if (label == "< Previous" || label == "Next >") expected = "browse;";
            else if (label == "Help") expected = "help;";
            else if (!label.empty()) expected = "unknown button " + label;
            for (int start : {int{FocusZip}, int{FocusState}}) {
                std::string want = target >= 0 && target != start ? "focus " + std::to_string(target) + ";" : "";
                want += expected;
                ASSERT_EQ(effectOfPress(column, row, start), want) << column << "," << row << " from focus " << start;
            }
        }
    }
}

}  // namespace
}  // namespace havrel
