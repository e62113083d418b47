#include "platform/posix/saver_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/fd_wait.h"
#include "platform/stop_flag.h"

extern char** environ;

namespace gd::posix {
namespace {

constexpr double kEndGraceSeconds = 5;  // then SIGKILL
constexpr double kPollSeconds = 0.1;    // without a pidfd, how often the child is asked after
constexpr double kLongWait = 3600;

// A descriptor that becomes readable when the child ends; -1 on kernels without one.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The child starts with every signal at its default and none blocked, whatever the
// watcher has installed.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace

SaverRun RunChildProcess(const std::string& path, const std::vector<std::string>& args,
                         int wake_fd) {
  SaverRun run;
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const SpawnAttributes attributes;
  if (const int error =
          posix_spawn(&pid, path.c_str(), nullptr, attributes.get(), argv.data(), environ);
      error != 0) {
    run.error = path + ": " + std::strerror(error);
    return run;
  }
  run.started = true;
  const int pid_fd = OpenPidFd(pid);
  double kill_at = 0;
  while (true) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      run.code = ExitCode(status);
      break;
    }
    if (ended < 0 && errno != EINTR) {
      run.code = -1;
      break;
    }
    if (!run.stopped && StopWasRequested()) {
      ::kill(pid, SIGTERM);
      run.stopped = true;
      kill_at = MonotonicSeconds() + kEndGraceSeconds;
    }
    if (run.stopped && MonotonicSeconds() >= kill_at) ::kill(pid, SIGKILL);
    double wait = pid_fd >= 0 ? kLongWait : kPollSeconds;
    if (run.stopped) wait = std::min(wait, std::max(kill_at - MonotonicSeconds(), 0.0) + 0.01);
    // Once stopping, the signal pipe stays readable: only the child is waited for then.
    WaitReadable({pid_fd, run.stopped ? -1 : wake_fd}, wait);
  }
  if (pid_fd >= 0) ::close(pid_fd);
  return run;
}

}  // namespace gd::posix
