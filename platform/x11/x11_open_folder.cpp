/*
 * Spawns xdg-open with the folder as its single argument and leaves the child to a detached
 * thread, so the caller learns only whether the start succeeded.
 */
#include "platform/x11/x11_open_folder.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/log.h"

extern char** environ;

namespace gd {

bool OpenFolderWithXdgOpen(const std::string& folder, std::string& error) {
  if (folder.empty() || folder.front() != '/') {
    error = "not an absolute path: " + folder;
    return false;
  }
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(folder.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself and does not go through errno.
  const int result = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (result != 0) {
    error = result == ENOENT ? std::string("xdg-open is not installed (package xdg-utils)")
                             : "cannot start xdg-open: " + std::string(std::strerror(result));
    return false;
  }
  // xdg-open may stay until the file manager ends; nobody waits for it but this thread.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait, which is then started again; otherwise the child could stay
    // a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      log::Warning("xdg-open ended with status " + std::to_string(status));
  }).detach();
  return true;
}

}  // namespace gd
