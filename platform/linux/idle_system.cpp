// The idle watcher's system side on Linux, above both backends: the watcher lock, the
// choice of idle source, the session's holds on D-Bus and the saver as a child process.
//
// Sources, first that answers: GNOME's idle monitor on the session bus (GNOME on Wayland
// and on X11), then the Wayland compositor's idle notifications, then X11's
// MIT-SCREEN-SAVER. Under a Wayland compositor X11 would only see the input of XWayland's
// clients, so it is not used there.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/idle.h"
#include "platform/log.h"
#include "platform/posix/fd_wait.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/mutter_idle_source.h"
#include "platform/posix/saver_process.h"
#include "platform/posix/session_bus.h"
#include "platform/posix/termination_signals.h"
#include "platform/stop_flag.h"
#include "platform/wayland/wayland_idle_source.h"
#include "platform/x11/x11_idle_source.h"
#include "platform/x11/x11_platform.h"

namespace gd {
namespace {

constexpr const char* kWatcherLockName = "Glimmerdrift::IdleWatcher";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The session the watcher serves: its Wayland display, else its X display.
std::string SessionDisplay() {
  const std::string wayland = Environment("WAYLAND_DISPLAY");
  if (!wayland.empty()) return wayland;
  const std::string x = Environment("DISPLAY");
  return x.empty() ? x : x11::DisplayLockName(x);  // one watcher however DISPLAY is written
}

// Whether WAYLAND_DISPLAY names a socket a compositor listens on.
bool WaylandCompositorAnswers() {
  const std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty()) return false;
  const std::string path = name[0] == '/' ? name : Environment("XDG_RUNTIME_DIR") + "/" + name;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

class PosixIdleSession final : public IdleSession {
 public:
  PosixIdleSession(const std::vector<std::string>& saver_args, int wake_fd) : wake_fd_(wake_fd) {
    // For tests: a stand-in for the saver, run by the shell.
    if (const std::string stand_in = Environment("GLIMMERDRIFT_IDLE_SAVER"); !stand_in.empty()) {
      path_ = "/bin/sh";
      args_ = {"sh", "-c", stand_in};
      return;
    }
    // This very program, even when its file was replaced meanwhile (a package upgrade).
    path_ = "/proc/self/exe";
    args_ = {"glimmerdrift", "/s"};
    args_.insert(args_.end(), saver_args.begin(), saver_args.end());
  }

  std::optional<std::string> Inhibitor() override { return holds_.Inhibitor(); }
  bool Locked() override { return holds_.Locked(); }

  WaitResult Sleep(double seconds) override {
    const double until = posix::MonotonicSeconds() + seconds;
    while (true) {
      if (StopWasRequested()) return WaitResult::kStop;
      const double left = until - posix::MonotonicSeconds();
      if (left <= 0) return WaitResult::kTimeout;
      posix::WaitReadable({wake_fd_}, left);
    }
  }

  SaverRun RunSaver() override { return posix::RunChildProcess(path_, args_, wake_fd_); }

 private:
  int wake_fd_;
  std::string path_;
  std::vector<std::string> args_;
  posix::SessionHolds holds_;
};

std::unique_ptr<IdleSource> ChooseSource(int wake_fd, std::string& error) {
  std::string gnome_error, wayland_error, x11_error;
  if (auto gnome = posix::OpenMutterIdleSource(wake_fd, gnome_error)) return gnome;
  if (WaylandCompositorAnswers()) {
    if (auto wayland = wayland::OpenWaylandIdleSource(wake_fd, wayland_error)) return wayland;
    error = "the Wayland compositor at " + Environment("WAYLAND_DISPLAY") +
            " offers no idle time the watcher can read (" + wayland_error + "; " + gnome_error +
            ")";
    return nullptr;
  }
  if (auto x11 = x11::OpenX11IdleSource(wake_fd, x11_error)) return x11;
  error = "nothing tells the idle time: " + gnome_error + "; " + x11_error;
  return nullptr;
}

}  // namespace

IdleWatch OpenIdleWatch(const std::vector<std::string>& saver_args) {
  // Lives as long as the process: the signals end the watcher's waits from here on.
  static posix::TerminationSignals signals;
  IdleWatch watch;
  const std::string display = SessionDisplay();
  if (!posix::TakeLockForLife(kWatcherLockName, display, {"idle: ", "watcher lock", "watching"})) {
    watch.status = IdleWatch::kAlreadyWatching;
    watch.error = "idle: another idle watcher already runs for this session" +
                  (display.empty() ? std::string() : " (display " + display + ")");
    return watch;
  }
  watch.source = ChooseSource(signals.WakeFd(), watch.error);
  if (!watch.source) return watch;
  watch.session = std::make_unique<PosixIdleSession>(saver_args, signals.WakeFd());
  watch.status = IdleWatch::kReady;
  return watch;
}

}  // namespace gd
