// Errors shown where a Wayland desktop can show them: in the X11 backend's message box,
// through the desktop's XWayland, when a DISPLAY answers. Without one the line on stderr
// (written by the caller) is all.
#pragma once

#include <string>

namespace gd::wayland {

// Shows `message` for at most 30 seconds, or until `wake_fd` (termination signals) is
// readable; does nothing when no X display can be opened.
void ShowErrorThroughXWayland(const std::string& message, int wake_fd);

}  // namespace gd::wayland
