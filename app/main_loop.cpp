#include "app/main_loop.h"
namespace havrel {
int runMainLoop() { return 0; }
void startForm() {}
void runPass() {}
void endForm() {}
}  // namespace havrel
