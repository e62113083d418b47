// The Linux platform of this run, chosen above both backends: Wayland or X11. Wayland when
// WAYLAND_DISPLAY names a compositor that answers (or when asked for), else X11; a Wayland
// that was expected but does not answer is one line in the log, and X11 takes over.
#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/posix/allocator.h"
#include "platform/wayland/wayland_platform.h"
#include "platform/x11/x11_error_box.h"
#include "platform/x11/x11_platform.h"

namespace gd {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::unique_ptr<Platform> X11(const std::string& wayland_failure) {
  auto platform = std::make_unique<x11::X11Platform>();
  const std::string display = Variable("DISPLAY");
  std::string line = "backend: x11";
  if (platform->HasDisplay()) line.append(" ").append(display);
  if (!wayland_failure.empty()) line.append(" (").append(wayland_failure).append(")");
  log::Line(line);
  if (!platform->HasDisplay()) {
    std::string reason = "cannot open display: no X display answers (";
    reason.append(display.empty() ? "DISPLAY is not set" : "DISPLAY=" + display);
    reason.append(wayland_failure.empty() ? "), and WAYLAND_DISPLAY is not set"
                                          : "), and " + wayland_failure);
    platform->SetNoDisplayReason(reason);
  }
  return platform;
}

}  // namespace

std::unique_ptr<Platform> CreateSystemPlatform(Backend backend) {
  KeepLargeBlocksReturnable();
  if (backend == Backend::kX11) return X11("");
  const bool named = !Variable("WAYLAND_DISPLAY").empty();
  if (backend == Backend::kAny && !named) return X11("");
  auto wayland = std::make_unique<wayland::WaylandPlatform>(&x11::ShowErrorOnDisplay);
  if (wayland->connected() || backend == Backend::kWayland) {
    std::string line = "backend: wayland " + wayland->display_name();
    if (!wayland->connected()) line.append(" (").append(wayland->LastError()).append(")");
    log::Line(line);
    return wayland;
  }
  const std::string failure = wayland->LastError();
  wayland.reset();
  return X11(failure);
}

}  // namespace gd
