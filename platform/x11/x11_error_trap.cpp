#include "platform/x11/x11_error_trap.h"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace gd::x11 {
namespace {

struct RecordedError {
  Display* display;
  UntrappedError error;
};

ErrorTrap* g_innermost_trap = nullptr;
// Bounded and without repeats: a window drawn every frame after its host died fails
// every frame.
constexpr std::size_t kMaxRecorded = 64;
std::vector<RecordedError> g_recorded;

}  // namespace

int RecordError(Display* display, XErrorEvent* error) {
  if (g_innermost_trap != nullptr && g_innermost_trap->display_ == display) {
    g_innermost_trap->error_code_ = error->error_code;
    return 0;
  }
  const UntrappedError untrapped{error->resourceid, error->error_code};
  const bool known = std::any_of(g_recorded.begin(), g_recorded.end(), [&](const auto& r) {
    return r.display == display && r.error.resource == untrapped.resource &&
           r.error.error_code == untrapped.error_code;
  });
  if (!known && g_recorded.size() < kMaxRecorded) g_recorded.push_back({display, untrapped});
  return 0;
}

void InstallErrorHandler() {
  static const bool installed = [] {
    g_recorded.reserve(kMaxRecorded);
    XSetErrorHandler(RecordError);
    return true;
  }();
  (void)installed;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(g_innermost_trap) {
  // Errors of earlier requests belong to whoever made them, not to this trap.
  XSync(display_, False);
  g_innermost_trap = this;
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  g_innermost_trap = outer_;
}

bool ErrorTrap::Failed() {
  XSync(display_, False);
  return error_code_ != 0;
}

std::optional<UntrappedError> TakeUntrappedError(Display* display) {
  const auto found = std::find_if(g_recorded.begin(), g_recorded.end(),
                                  [&](const RecordedError& r) { return r.display == display; });
  if (found == g_recorded.end()) return std::nullopt;
  const UntrappedError error = found->error;
  g_recorded.erase(found);
  return error;
}

}  // namespace gd::x11

// The GL driver asks for its window's size with XGetGeometry and, when the window has just
// been destroyed (a host that goes away between two frames), uses the answers it was never
// given: stack garbage taken for a size of gigabytes, cleared pixel by pixel for seconds.
// Every call in the process comes here first, so a failed query answers zeros, which the
// driver takes for an empty window.
extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                               unsigned* width, unsigned* height, unsigned* border,
                               unsigned* depth) {
  using Query = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*,
                           unsigned*, unsigned*);
  static const auto real = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XGetGeometry"));
  *root = 0;
  *x = *y = 0;
  *width = *height = *border = *depth = 0;
  return real != nullptr ? real(display, drawable, root, x, y, width, height, border, depth) : 0;
}
