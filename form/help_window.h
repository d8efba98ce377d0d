// The modal help page over the form.
#pragma once

namespace havrel {

// Shows the help page until OK is pressed or any key comes (the key is
// consumed), then puts back every cell and the cursor.
void showHelp();

}  // namespace havrel
