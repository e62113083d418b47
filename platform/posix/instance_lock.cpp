/*
 * Gives a process a named lock per display through a non-blocking flock on a file. TakeLockForLife
 * drives the steps: choose the folder, build the file name from the lock name and the display's
 * normal form, then open and lock that file. The open descriptor is the only state, and no
 * variable keeps it once the lock is taken. A missing folder or a failed open still lets the
 * caller run; only a lock held elsewhere makes the answer false.
 */
#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/log.h"

namespace gd::posix {
namespace {

bool IsFileNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// Works byte by byte, so the length stays the same and no '/' survives to lead into another
// folder. A two-byte UTF-8 letter becomes two underscores.
std::string SafeFileName(std::string text) {
  for (char& c : text)
    if (!IsFileNameChar(c)) c = '_';
  return text;
}

struct DisplayParts {
  std::string host;    // "" for the local socket
  std::string number;  // the display number, digits
};

// Xlib's "[protocol/][host]:number[.screen]", and the local socket's path; nothing for a
// name of another shape. "unix" as host or protocol is the local socket too.
std::optional<DisplayParts> SplitDisplay(std::string name) {
  static constexpr std::string_view kSocketPrefix = "/tmp/.X11-unix/X";
  // Rewritten first, so "/tmp/.X11-unix/X1" goes on as ":1"; otherwise the path's own slashes
  // would be taken for the end of a protocol.
  if (name.starts_with(kSocketPrefix)) name = ":" + name.substr(kSocketPrefix.size());
  std::string protocol;
  if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
    protocol = name.substr(0, slash);
    name.erase(0, slash + 1);
  }
  // The last colon, since an IPv6 host has its own: "[::1]:0" splits into "[::1]" and "0".
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  DisplayParts parts{name.substr(0, colon), name.substr(colon + 1)};
  if (const std::size_t dot = parts.number.find('.'); dot != std::string::npos)
    parts.number.resize(dot);
  if (parts.number.empty() || parts.number.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  if (parts.host == "unix" || protocol == "unix") parts.host.clear();
  return parts;
}

// A real folder (not a link), owned by `uid`, open to nobody else.
bool IsPrivateFolder(const std::string& path, uid_t uid) {
  // lstat describes a link itself, not its target, so a link to a folder fails S_ISDIR. The mask
  // covers the group and other bits: 0700 passes, 0750 does not.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
         (info.st_mode & 077) == 0;
}

}  // namespace

std::string DisplayLockKey(const std::string& display) {
  // The protocol is dropped too: "tcp/localhost:10.0" gives "localhost:10".
  const std::optional<DisplayParts> parts = SplitDisplay(display);
  return parts ? parts->host + ":" + parts->number : display;
}

std::optional<std::string> LoopbackDisplayNumber(const std::string& display) {
  const std::optional<DisplayParts> parts = SplitDisplay(display);
  if (!parts || parts->host.empty()) return std::nullopt;
  // One byte more than gethostname may fill, so the text ends in a zero even if the name was cut.
  char own[256] = {};
  const bool own_host = ::gethostname(own, sizeof own - 1) == 0 && parts->host == own;
  const std::string& host = parts->host;
  if (host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]" || own_host)
    return parts->number;
  return std::nullopt;
}

std::string InstanceLockPath(const std::string& directory, const std::string& name,
                             const std::string& display) {
  std::string file = SafeFileName(name);
  if (!display.empty()) file += "-" + SafeFileName(DisplayLockKey(display));
  return directory + "/" + file + ".lock";
}

std::optional<std::string> InstanceLockDirectory(const std::string& tmp, uid_t uid) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime);
  const std::string own = tmp + "/glimmerdrift-" + std::to_string(uid);
  // An existing folder is no failure here, because the check below judges old and new ones alike.
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsPrivateFolder(own, uid)) return std::nullopt;
  return own;
}

LockResult AcquireInstanceLockFile(const std::string& path) {
  // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
  // descriptor and could hold the lock after this process ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return LockResult::kUnavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close, which may change errno.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? LockResult::kHeld : LockResult::kUnavailable;
  }
  return LockResult::kTaken;  // fd left open on purpose: it is the lock
}

bool TakeLockForLife(const std::string& name, const std::string& display,
                     const LockWording& wording) {
  const std::optional<std::string> directory = InstanceLockDirectory();
  if (!directory) {
    log::Warning(wording.log_prefix + "no private folder for the " + wording.lock + "; " +
                 wording.activity + " without it");
    return true;
  }
  const std::string path = InstanceLockPath(*directory, name, display);
  switch (AcquireInstanceLockFile(path)) {
    case LockResult::kTaken: return true;
    case LockResult::kHeld: return false;
    case LockResult::kUnavailable:
      log::Warning(wording.log_prefix + "cannot lock " + path + "; " + wording.activity +
                   " without the " + wording.lock);
      return true;
  }
  return true;
}

}  // namespace gd::posix
