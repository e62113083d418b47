#include "platform/x11/x11_error_box.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_message_box.h"

namespace gd::wayland {
namespace {

constexpr double kMessageBoxSeconds = 30;

}  // namespace

void ShowErrorThroughXWayland(const std::string& message, int wake_fd) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') return;
  x11::InstallErrorHandler();  // an X error must not end the program
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  x11::MessageBoxOptions options;
  options.timeout_seconds = kMessageBoxSeconds;
  options.wake_fd = wake_fd;
  x11::ShowMessageBox(display, message, options);
  XSync(display, False);
  while (x11::TakeUntrappedError(display)) {
  }
  XCloseDisplay(display);
}

}  // namespace gd::wayland
