// The three field editors, each taking its key from state.lastKey, and
// clearing the whole form.
#pragma once

namespace havrel {

void editZip();
void editCity();
void editState();
void clearForm();

// The cursor after the text of the focused field.
void placeCursorInFocusedField();

}  // namespace havrel
