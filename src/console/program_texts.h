// The program's fixed texts that several layers print (the banner, the usage screen, the
// closing line) and the process exit status, which only the usage screen changes.
#pragma once

namespace kobs {

// The version shown by the banner and the usage screen.
inline constexpr const char* kVersionText = "0.70";

// The banner shown before registration and login ask anything.
void showBanner();
// The usage screen; also sets the exit status to 1.
void showUsage();
// The closing line of every run that got past start-up.
void showClosing();

// The process exit status: 0 until the usage screen has been shown, then 1.
int exitStatus();
void setExitStatus(int status);

}  // namespace kobs
