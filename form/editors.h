// The three field editors, each taking its key from state.lastKey, and
// clearing the whole form.
#pragma once

namespace havrel {

void editZip();
void editCity();
void editState();
void clearForm();

}  // namespace havrel
