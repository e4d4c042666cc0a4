// The program's fixed texts that several layers print: the banner and the closing line.
// The usage screen belongs to the entry alone (app/usage_screen.h).
#pragma once

namespace kobs {

// The version shown by the banner and the usage screen.
inline constexpr const char* kVersionText = "0.70";

// The banner shown before registration and login ask anything.
void showBanner();
// The closing line of every run that got past start-up.
void showClosing();

}  // namespace kobs
