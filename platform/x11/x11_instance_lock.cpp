/*
 * Builds a lock file's path from a name and takes an exclusive flock on it without waiting.
 */
#include "platform/x11/x11_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace gd::x11 {
namespace {

bool IsFileNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

std::string InstanceLockPath(const std::string& directory, const std::string& name) {
  std::string file = name;
  // Different names can meet: "a:b" and "a_b" both give a_b.lock.
  for (char& c : file)
    if (!IsFileNameChar(c)) c = '_';
  return directory + "/" + file + ".lock";
}

std::string InstanceLockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && runtime[0] != '\0' ? runtime : "/tmp";
}

bool AcquireInstanceLockFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor, and with it the lock, from programs this process starts.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true;  // fd left open on purpose: it is the lock
}

}  // namespace gd::x11
