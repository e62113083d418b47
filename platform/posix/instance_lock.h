// The single-instance lock of Linux: an advisory flock on a file named after the lock and
// the display (two displays of one user each run their own saver, as each Windows
// session has its own mutex). The file descriptor stays open for the life of the process;
// the lock goes with the process, so a crash leaves no stale lock behind.
//
// The file lives in $XDG_RUNTIME_DIR, else in a folder of the user's own under /tmp
// ("glimmerdrift-<uid>", mode 0700) whose owner and mode are checked and which may not be
// a link: no other user can plant a file or a link that keeps the saver from starting.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace gd::posix {

// The name locks know an X display by: one display, one name, however DISPLAY writes it.
// The screen goes (":0.0" is ":0"), and the local socket is ":N" whether written ":N",
// "unix:N", "unix/:N" or as its path "/tmp/.X11-unix/XN". TCP names ("localhost:N") stay
// as they are: whether they reach the local server N only the server can tell
// (x11::DisplayLockName in x11_platform.h asks it). Other text is kept whole.
std::string DisplayLockKey(const std::string& display);

// N when `display` names display N over TCP on this machine ("localhost:N", "127.0.0.1:N",
// "[::1]:N", "<this host's name>:N"); nothing otherwise.
std::optional<std::string> LoopbackDisplayNumber(const std::string& display);

// The lock file for `name` on `display` in `directory`: characters unfit for a file name
// become '_', and the display is named by DisplayLockKey:
// ("GLScene::ScreenSaver", ":0") gives "GLScene__ScreenSaver-_0.lock".
std::string InstanceLockPath(const std::string& directory, const std::string& name,
                             const std::string& display);

// The folder lock files go to, made when missing; nothing when no safe one can be had.
// `tmp` and `uid` are parameters for the tests.
std::optional<std::string> InstanceLockDirectory(const std::string& tmp = "/tmp",
                                                 uid_t uid = ::getuid());

enum class LockResult {
  kTaken,        // this call took the lock
  kHeld,         // held through another open of the file (another instance)
  kUnavailable,  // the file cannot be opened or locked: no instance can be told apart
};
LockResult AcquireInstanceLockFile(const std::string& path);

// How a process names a lock it can run without, in the warning when it has to:
// "<log_prefix>no private folder for the <lock>; <activity> without it".
struct LockWording {
  std::string log_prefix;  // "" or "idle: "
  std::string lock;        // "instance lock"
  std::string activity;    // "running"
};

// Takes lock `name` for `display` for the life of the process. False only when another
// process holds it; when no lock can be had at all, one warning says so and the answer is
// true (the process goes on without it).
bool TakeLockForLife(const std::string& name, const std::string& display,
                     const LockWording& wording);

}  // namespace gd::posix
