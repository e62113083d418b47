/*
 * Measures idleness on a private X connection and lets a caller sleep until it reaches a
 * threshold. OpenX11IdleSource checks the display and the extension, then hands the connection to
 * the source, which closes it when destroyed. IsIdle and WaitForIdle share one reading, cut to the
 * time since CountFromNow, while Blanked asks for the server's saver state. A failed reading ends
 * the wait and leaves its reason in Error.
 */
#include "platform/x11/x11_idle_source.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <cstdlib>

#include "platform/log.h"
#include "platform/posix/fd_wait.h"
#include "platform/stop_flag.h"
#include "platform/x11/x11_error_trap.h"

namespace gd::x11 {
namespace {

// Waking slightly late avoids a second tiny sleep when the timer and the server's millisecond
// count differ.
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
  void CountFromNow() override { counted_from_ = posix::MonotonicSeconds(); }

  // An empty result means the server could not be asked, which is not the same as false.
  std::optional<bool> IsIdle(double seconds) override {
    const std::optional<double> idle = IdleSeconds();
    if (!idle) return std::nullopt;
    return *idle >= seconds;
  }

  bool Blanked() override {
    return info_ != nullptr &&
           XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_) &&
           info_->state == ScreenSaverOn;
  }

  // Stop is tested before each query. Input during the sleep goes unnoticed until waking: with a
  // threshold of 300 s and 120 s idle it sleeps 180.02 s, and if the next reading is 50 s, 250.02
  // s more.
  WaitResult WaitForIdle(double seconds) override {
    while (true) {
      if (StopWasRequested()) return WaitResult::kStop;
      const std::optional<double> idle = IdleSeconds();
      if (!idle) return WaitResult::kLost;
      if (*idle >= seconds) return WaitResult::kDone;
      const int fd = posix::WaitReadable({wake_fd_, ConnectionNumber(display_)},
                                         seconds - *idle + kWakeMargin);
      // No events are selected, but every client gets MappingNotify: drop what came. A
      // closed connection ends the process through Xlib's I/O error handler.
      if (fd == ConnectionNumber(display_)) DropEvents();
    }
  }

 private:
  void DropEvents() {
    // Data left on the socket would keep it readable and turn the wait into a busy loop.
    XEvent event;
    while (XPending(display_) > 0) XNextEvent(display_, &event);
  }

  // The server's idle time, counted from CountFromNow() at the earliest.
  std::optional<double> IdleSeconds() {
    if (info_ == nullptr || !XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_)) {
      error_ = "the X server does not answer XScreenSaverQueryInfo";
      return std::nullopt;
    }
    // The server counts in milliseconds. With 600 s there and CountFromNow 10 s ago, the smaller
    // value, 10 s, wins.
    const double server_idle = static_cast<double>(info_->idle) / 1000;
    return std::min(server_idle, posix::MonotonicSeconds() - counted_from_);
  }

  Display* display_;
  int wake_fd_;
  XScreenSaverInfo* info_;
  double counted_from_ = posix::MonotonicSeconds();
  std::string error_;
};

// XScreenSaver's daemon marks the root window with its version while it runs.
bool XScreenSaverDaemonRuns(Display* display) {
  // True asks for an existing atom: if no client has named it yet, the answer is None and the
  // property cannot exist.
  const Atom version = XInternAtom(display, "_SCREENSAVER_VERSION", True);
  if (version == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A missing property still gives Success, with type None, so both are tested.
  const bool marked =
      XGetWindowProperty(display, DefaultRootWindow(display), version, 0, 16, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      type != None;
  if (data != nullptr) XFree(data);
  return marked;
}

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
  if (XScreenSaverDaemonRuns(display))
    log::Warning("idle: XScreenSaver runs on " + std::string(name) +
                 " and starts its own saver too: choose Glimmerdrift there, or stop one of them");
  return std::make_unique<X11IdleSource>(display, wake_fd);
}

}  // namespace gd::x11
