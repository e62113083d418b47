#include "platform/x11/x11_error_trap.h"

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
