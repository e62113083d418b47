// Monitors on Windows: EnumDisplayMonitors, with each monitor's DPI from GetDpiForMonitor
// where shcore.dll has it. The process's DPI awareness comes from its manifest; without
// one, Windows reports every monitor at 96 dpi in scaled coordinates.
#pragma once

#include <vector>

#include "platform/win32/win32_platform.h"

namespace gd {

// The monitors, the primary first.
std::vector<Monitor> EnumerateMonitors();

// The top-left corner that centres a width x height box on `area`.
POINT CentredOn(const RECT& area, int width, int height);

// MessageBoxA, with the box centred on the primary monitor's work area.
int MessageBoxOnPrimary(const char* text, const char* caption, UINT type);

}  // namespace gd
