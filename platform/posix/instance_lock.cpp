#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/log.h"

namespace gd::posix {
namespace {

bool IsFileNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

std::string SafeFileName(std::string text) {
  for (char& c : text)
    if (!IsFileNameChar(c)) c = '_';
  return text;
}

// "host:1.0" -> "host:1": the screen does not make another display.
std::string DisplayWithoutScreen(const std::string& display) {
  const std::size_t colon = display.rfind(':');
  const std::size_t dot = display.rfind('.');
  if (colon == std::string::npos || dot == std::string::npos || dot < colon) return display;
  return display.substr(0, dot);
}

// A real folder (not a link), owned by `uid`, open to nobody else.
bool IsPrivateFolder(const std::string& path, uid_t uid) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
         (info.st_mode & 077) == 0;
}

}  // namespace

std::string InstanceLockPath(const std::string& directory, const std::string& name,
                             const std::string& display) {
  std::string file = SafeFileName(name);
  if (!display.empty()) file += "-" + SafeFileName(DisplayWithoutScreen(display));
  return directory + "/" + file + ".lock";
}

std::optional<std::string> InstanceLockDirectory(const std::string& tmp, uid_t uid) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime);
  const std::string own = tmp + "/glimmerdrift-" + std::to_string(uid);
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsPrivateFolder(own, uid)) return std::nullopt;
  return own;
}

LockResult AcquireInstanceLockFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return LockResult::kUnavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
