// The form's whole control flow: start-up, one polling loop, shut-down.
#pragma once

namespace havrel {

// Finds the data file, runs the form until the user ends it, and gives the
// process exit status: 0 after a normal end, 1 when the data file is missing
// or damaged or there is no terminal to run the form on.
int runMainLoop();

// The pieces of runMainLoop, for tests that drive the form pass by pass.
void startForm();   // draws the form, starts the mouse, cursor and attribute
void runPass();     // one pass: at most one key, the mouse, the cursor
void endForm();     // mouse off, screen cleared

}  // namespace havrel
