// Errors in the message box on the X display DISPLAY names, opened for the box alone: the
// error box of a backend without one (Wayland, through the desktop's XWayland). Without a
// display the line on stderr (written by the caller) is all.
#pragma once

#include <string>

namespace gd::x11 {

// A posix::ErrorBox: shows `message` for at most 30 seconds, or until `wake_fd` (termination
// signals) is readable; does nothing when no X display can be opened.
void ShowErrorOnDisplay(const std::string& message, int wake_fd);

}  // namespace gd::x11
