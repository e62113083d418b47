// The single-instance lock of Linux: an advisory flock on a file named after the lock,
// in $XDG_RUNTIME_DIR (or /tmp). The file descriptor stays open for the life of the
// process; the lock goes with the process, so a crash leaves no stale lock behind.
#pragma once

#include <string>

namespace gd::x11 {

// The lock file for `name` in `directory`: characters unfit for a file name become '_'
// ("GLScene::ScreenSaver" gives "GLScene__ScreenSaver.lock").
std::string InstanceLockPath(const std::string& directory, const std::string& name);

// The directory lock files go to.
std::string InstanceLockDirectory();

// True when this call took the lock; false when it is held through any other open of
// the file (another process, or an earlier call of this one) or the file cannot be made.
bool AcquireInstanceLockFile(const std::string& path);

}  // namespace gd::x11
