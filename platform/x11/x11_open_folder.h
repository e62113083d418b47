// A folder shown in the desktop's file manager, through xdg-open.
#pragma once

#include <string>

namespace gd {

// Starts `xdg-open folder` without a shell (the path is one argument and, being absolute,
// cannot pass for an option) and does not wait for it: a thread reaps it and logs a
// failure. False with the reason when it could not be started.
bool OpenFolderWithXdgOpen(const std::string& folder, std::string& error);

}  // namespace gd
