// The two full-screen pictures: the form and the help page.
#pragma once

#include "console/screen.h"

namespace havrel {

extern const console::ScreenImage MainScreenImage;
extern const console::ScreenImage HelpScreenImage;

// The maker's notice on the title box's third line.
inline constexpr const char* MakersNotice = "Offline US ZIP code lookup";

}  // namespace havrel
