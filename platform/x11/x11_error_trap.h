// X errors must not end the program: a host window can vanish at any moment, and every
// request about it then fails with BadWindow. One process-wide handler records errors
// instead of exiting. Requests that may fail run inside an ErrorTrap, which syncs and says
// whether they did; errors of other requests are kept for the platform to look at.
#pragma once

#include <X11/Xlib.h>

#include <optional>

namespace gd::x11 {

// Installs the recording handler (once per process).
void InstallErrorHandler();

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Waits for the replies of everything sent so far; true when any of them failed.
  bool Failed();

 private:
  friend int RecordError(Display*, XErrorEvent*);
  Display* display_;
  ErrorTrap* outer_;
  int error_code_ = 0;
};

struct UntrappedError {
  XID resource;
  int error_code;
};

// The oldest error on `display` that came outside any trap (say, a drawable that has gone
// away), removed from the record; nothing when there is none.
std::optional<UntrappedError> TakeUntrappedError(Display* display);

}  // namespace gd::x11
