/*
 * Runs external commands in turn until one seems to have shown a folder. OpenFolderInFileManager
 * checks the path, gets the command lines from FolderOpenerCommands and gives each to Run, which
 * spawns it and polls for its end while the caller waits. No result from Run means success; a text
 * says why the next command is tried, and these texts are joined into the error. A child that
 * outlasts the wait goes to a detached thread in ReapLater.
 */
#include "platform/posix/open_folder.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/log.h"
#include "platform/posix/fd_wait.h"
#include "platform/stop_flag.h"

extern char** environ;

namespace gd {
namespace {

constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerObject = "/org/freedesktop/FileManager1";
constexpr const char* kShowFolders = "org.freedesktop.FileManager1.ShowFolders";
constexpr int kPollMilliseconds = 10;

std::string StatusText(int status) {
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// An opener still running when we stop waiting: nobody waits for it but this thread.
void ReapLater(pid_t pid, const std::string& name) {
  // Captured by value, because the detached thread outlives the caller's variables. Without this
  // wait an ended child would stay a zombie.
  std::thread([pid, name] {
    // If waitpid fails for good, this zero reads as a normal exit and no warning is logged.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      log::Warning(name + " " + StatusText(status));
  }).detach();
}

// Runs one opener; nothing when it showed the folder, else what became of it.
std::optional<std::string> Run(const std::vector<std::string>& command, double patience) {
  const std::string& name = command.front();
  std::vector<char*> argv;
  // The pointers lead into `command`, which must stay unchanged until the spawn returns. The null
  // pointer added below ends the list.
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks the name up in PATH and returns the error number itself instead of setting errno.
  const int started = posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv.data(), environ);
  if (started != 0)
    return started == ENOENT ? name + " is not installed"
                             : "cannot start " + name + ": " + std::strerror(started);
  const double deadline = posix::MonotonicSeconds() + patience;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
      return name + " " + StatusText(status);
    }
    // Running out of patience counts as success, so a slow opener is not followed by a second one.
    // So does a stop request, or a waitpid error that leaves no status to judge.
    if ((ended < 0 && errno != EINTR) || posix::MonotonicSeconds() >= deadline ||
        StopWasRequested()) {
      // Zero means the child still runs; after an error there is nothing to hand over.
      if (ended == 0) ReapLater(pid, name);
      return std::nullopt;  // still at work: showing the folder, as far as we can tell
    }
    posix::SleepMilliseconds(kPollMilliseconds);
  }
}

}  // namespace

std::string FileUri(const std::string& folder) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : folder) {
    // Unsigned, so the shift below gives an index from 0 to 15: byte 0xC3 becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || std::strchr("-._~/", c) != nullptr;
    // strchr also finds the string's closing zero, so a zero byte would pass as plain without this
    // test.
    if (plain && byte != 0) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

std::vector<std::vector<std::string>> FolderOpenerCommands(const std::string& folder) {
  const std::string uri = FileUri(folder);
  // gdbus parses its arguments as GVariant text, hence the brackets and quotes, while dbus-send
  // wants a type before each value. A comma, which would split dbus-send's array, arrives as %2C.
  return {
      {"xdg-open", folder},
      {"gio", "open", folder},
      {"gdbus", "call", "--session", "--dest", kFileManagerService, "--object-path",
       kFileManagerObject, "--method", kShowFolders, "['" + uri + "']", "''"},
      {"dbus-send", "--session", "--print-reply", std::string("--dest=") + kFileManagerService,
       kFileManagerObject, kShowFolders, "array:string:" + uri, "string:"},
  };
}

bool OpenFolderInFileManager(const std::string& folder, double patience_seconds,
                             std::string& error) {
  // Absolute, so it cannot pass for an option of any of them.
  if (folder.empty() || folder.front() != '/') {
    error = "not an absolute path: " + folder;
    return false;
  }
  std::string fates;
  for (const std::vector<std::string>& command : FolderOpenerCommands(folder)) {
    const std::optional<std::string> fate = Run(command, patience_seconds);
    if (!fate) {
      log::Line("open folder: " + command.front() + " " + folder);
      return true;
    }
    // Builds text such as "xdg-open is not installed; gio ended with status 2".
    fates += (fates.empty() ? "" : "; ") + *fate;
  }
  error = "nothing here could show it (" + fates + ")";
  return false;
}

}  // namespace gd
