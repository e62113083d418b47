#include "platform/x11/x11_idle_source.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <cstdlib>

#include "platform/stop_flag.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_wait.h"

namespace gd::x11 {
namespace {

constexpr double kWakeMargin = 0.02;  // seconds past the moment idleness can be reached

class X11IdleSource final : public IdleSource {
 public:
  X11IdleSource(Display* display, int wake_fd)
      : display_(display), wake_fd_(wake_fd), info_(XScreenSaverAllocInfo()) {}
  ~X11IdleSource() override {
    if (info_ != nullptr) XFree(info_);
    XCloseDisplay(display_);
  }
  X11IdleSource(const X11IdleSource&) = delete;
  X11IdleSource& operator=(const X11IdleSource&) = delete;

  std::string Name() const override { return "MIT-SCREEN-SAVER"; }
  std::string Error() const override { return error_; }
  void CountFromNow() override { counted_from_ = MonotonicSeconds(); }

  std::optional<bool> IsIdle(double seconds) override {
    const std::optional<double> idle = IdleSeconds();
    if (!idle) return std::nullopt;
    return *idle >= seconds;
  }

  WaitResult WaitForIdle(double seconds) override {
    while (true) {
      if (StopWasRequested()) return WaitResult::kStop;
      const std::optional<double> idle = IdleSeconds();
      if (!idle) return WaitResult::kLost;
      if (*idle >= seconds) return WaitResult::kDone;
      const int fd = WaitReadable({wake_fd_, ConnectionNumber(display_)},
                                  seconds - *idle + kWakeMargin);
      // Nothing is asked of the server in between: readable means it closed the
      // connection, and Xlib's I/O error handler ends the process.
      if (fd == ConnectionNumber(display_)) XPending(display_);
    }
  }

 private:
  // The server's idle time, counted from CountFromNow() at the earliest.
  std::optional<double> IdleSeconds() {
    if (info_ == nullptr || !XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_)) {
      error_ = "the X server does not answer XScreenSaverQueryInfo";
      return std::nullopt;
    }
    const double server_idle = static_cast<double>(info_->idle) / 1000;
    return std::min(server_idle, MonotonicSeconds() - counted_from_);
  }

  Display* display_;
  int wake_fd_;
  XScreenSaverInfo* info_;
  double counted_from_ = MonotonicSeconds();
  std::string error_;
};

}  // namespace

std::unique_ptr<IdleSource> OpenX11IdleSource(int wake_fd, std::string& error) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    error = "no X display (DISPLAY is not set)";
    return nullptr;
  }
  InstallErrorHandler();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    error = std::string("cannot open the X display ") + name;
    return nullptr;
  }
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) {
    XCloseDisplay(display);
    error = std::string("the X display ") + name + " has no MIT-SCREEN-SAVER extension";
    return nullptr;
  }
  return std::make_unique<X11IdleSource>(display, wake_fd);
}

}  // namespace gd::x11
