/*
 * Opens an X connection, shows one message box on it with a time limit and closes it again.
 */
#include "platform/x11/x11_error_box.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_message_box.h"

namespace gd::x11 {
namespace {

constexpr double kMessageBoxSeconds = 30;

}  // namespace

void ShowErrorOnDisplay(const std::string& message, int wake_fd) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') return;
  InstallErrorHandler();  // an X error must not end the program
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  MessageBoxOptions options;
  options.timeout_seconds = kMessageBoxSeconds;
  options.wake_fd = wake_fd;
  ShowMessageBox(display, message, options);
  // Syncing brings in late errors; draining them leaves none recorded under a Display pointer that
  // a later connection may reuse.
  XSync(display, False);
  while (TakeUntrappedError(display)) {
  }
  XCloseDisplay(display);
}

}  // namespace gd::x11
