/*
 * Builds the monitor list by asking XRandR and Xinerama in turn, choosing between the two lists
 * and falling back to the whole screen, then puts one primary first. Each source fills in a
 * resolution, which QueryMonitors replaces on every monitor when the resource database holds a
 * usable Xft.dpi. The list it returns is not empty, so callers may take its front.
 */
#include "platform/x11/x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/x11/x11_error_trap.h"

namespace gd::x11 {
namespace {

constexpr int kDefaultDpi = 96;
constexpr double kMillimetresPerInch = 25.4;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

std::vector<Monitor> RandrMonitors(Display* display, ::Window root) {
  std::vector<Monitor> monitors;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // XRRGetMonitors came with version 1.5, which this arithmetic makes 105; 1.4 becomes 104 and is
  // refused.
  if (!XRRQueryExtension(display, &event_base, &error_base) ||
      !XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105)
    return monitors;
  int count = 0;
  ErrorTrap trap(display);
  XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
  if (info == nullptr || trap.Failed()) return monitors;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = info[i];
    monitors.push_back({m.x, m.y, m.width, m.height,
                        DpiFromSize(m.width, m.mwidth).value_or(kDefaultDpi), m.primary != 0});
  }
  XRRFreeMonitors(info);
  return monitors;
}

std::vector<Monitor> XineramaMonitors(Display* display) {
  std::vector<Monitor> monitors;
  int event_base = 0, error_base = 0;
  if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display))
    return monitors;
  int count = 0;
  XineramaScreenInfo* info = XineramaQueryScreens(display, &count);
  if (info == nullptr) return monitors;
  // Xinerama tells neither physical sizes nor a primary, so the default resolution is used and its
  // first screen counts as primary.
  for (int i = 0; i < count; ++i)
    monitors.push_back(
        {info[i].x_org, info[i].y_org, info[i].width, info[i].height, kDefaultDpi, i == 0});
  XFree(info);
  return monitors;
}

}  // namespace

std::optional<int> XftDpi(std::string_view resources) {
  constexpr std::string_view kName = "Xft.dpi:";
  while (!resources.empty()) {
    const std::size_t end = std::min(resources.find('\n'), resources.size());
    const std::string_view line = Trim(resources.substr(0, end));
    resources.remove_prefix(std::min(end + 1, resources.size()));
    // The first line with this name decides: a bad value there gives nothing, and later lines are
    // not tried.
    if (line.substr(0, kName.size()) != kName) continue;
    const std::string_view value = Trim(line.substr(kName.size()));
    double dpi = 0;
    const auto [rest, ec] = std::from_chars(value.data(), value.data() + value.size(), dpi);
    // The whole value must be a number, so "96dpi" is refused; !(dpi >= 1) also catches NaN, and
    // the upper bound keeps lround's result within int.
    if (ec != std::errc() || rest != value.data() + value.size() || !(dpi >= 1) || dpi > 10000)
      return std::nullopt;
    return static_cast<int>(std::lround(dpi));
  }
  return std::nullopt;
}

// 1920 pixels over 508 millimetres give 1920 * 25.4 / 508 = 96.
std::optional<int> DpiFromSize(int pixels, int millimetres) {
  if (pixels <= 0 || millimetres <= 0) return std::nullopt;
  return static_cast<int>(std::lround(pixels * kMillimetresPerInch / millimetres));
}

std::vector<Monitor> ChooseMonitors(std::vector<Monitor> randr, std::vector<Monitor> xinerama) {
  // One XRandR monitor against two Xinerama screens picks Xinerama; two against two stays with
  // XRandR. An empty XRandR list against a single Xinerama screen stays empty, and QueryMonitors
  // then uses the whole screen.
  return randr.size() <= 1 && xinerama.size() > 1 ? std::move(xinerama) : std::move(randr);
}

void PrimaryFirst(std::vector<Monitor>& monitors) {
  std::stable_partition(monitors.begin(), monitors.end(),
                        [](const Monitor& m) { return m.primary; });
  // Leaves exactly one primary in a list that is not empty, even if several were marked or none
  // was.
  for (std::size_t i = 0; i < monitors.size(); ++i) monitors[i].primary = i == 0;
}

std::vector<Monitor> QueryMonitors(Display* display) {
  const int screen = DefaultScreen(display);
  const ::Window root = RootWindow(display, screen);
  std::vector<Monitor> monitors =
      ChooseMonitors(RandrMonitors(display, root), XineramaMonitors(display));
  if (monitors.empty())
    monitors.push_back(
        {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen), kDefaultDpi, true});
  PrimaryFirst(monitors);
  const char* resources = XResourceManagerString(display);
  if (const std::optional<int> dpi = XftDpi(resources != nullptr ? resources : ""))
    for (Monitor& m : monitors) m.dpi = *dpi;
  return monitors;
}

}  // namespace gd::x11
