// The monitors of an X screen: XRandR 1.5's monitor list or Xinerama's screens, whichever
// describes more than one (they agree on real desktops; nested test servers such as
// Xephyr with several screens offer Xinerama only). Their resolution: Xft.dpi from the
// resource database, else the monitor's physical size as XRandR reports it, else 96.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/monitor.h"
#include "platform/x11/x11_types.h"

namespace gd::x11 {

// The monitors of the default screen, the primary first; one covering the screen when
// neither extension describes any.
std::vector<Monitor> QueryMonitors(Display* display);

// The Xft.dpi value of a resource database text (as XResourceManagerString gives it);
// nothing when it is missing or not a positive number.
std::optional<int> XftDpi(std::string_view resources);

// Dots per inch of `pixels` over `millimetres`; nothing when the size is unknown (0).
std::optional<int> DpiFromSize(int pixels, int millimetres);

// XRandR's monitors, or Xinerama's where those are more than one and XRandR's are not
// (a driver that shows XRandR one big output spanning its monitors).
std::vector<Monitor> ChooseMonitors(std::vector<Monitor> randr, std::vector<Monitor> xinerama);

// Puts the primary monitor first, keeping the others in their order.
void PrimaryFirst(std::vector<Monitor>& monitors);

}  // namespace gd::x11
