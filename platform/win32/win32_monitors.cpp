// The monitors of the desktop and their resolution, and placing a box on the primary one.
#include "platform/win32/win32_monitors.h"

#include <algorithm>

namespace gd {
namespace {

constexpr int kDefaultDpi = 96;
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI of shellscalingapi.h

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// shcore.dll and its GetDpiForMonitor exist from Windows 8.1 on: loaded at run time, so
// older systems still start (and get the screen's one resolution).
GetDpiForMonitorFn DpiFunction() {
  static const GetDpiForMonitorFn function = [] {
    HMODULE shcore = LoadLibraryA("shcore.dll");
    return shcore != nullptr ? reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(
                                   GetProcAddress(shcore, "GetDpiForMonitor")))
                             : nullptr;
  }();
  return function;
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDefaultDpi;
}

int MonitorDpi(HMONITOR monitor) {
  UINT x = 0, y = 0;
  if (GetDpiForMonitorFn get = DpiFunction();
      get != nullptr && SUCCEEDED(get(monitor, kEffectiveDpi, &x, &y)) && x > 0)
    return static_cast<int>(x);
  return ScreenDpi();
}

BOOL CALLBACK AddMonitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(handle, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
      {r.left, r.top, r.right - r.left, r.bottom - r.top, MonitorDpi(handle),
       (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

// The work area of the primary monitor (the one holding the point 0, 0).
RECT PrimaryWorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

thread_local HHOOK centring_hook = nullptr;

// The first window the box activates is the box itself: move it, then let go.
LRESULT CALLBACK CentreOnActivate(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    const HWND box = reinterpret_cast<HWND>(wparam);
    RECT r;
    if (GetWindowRect(box, &r)) {
      const POINT at = CentredOn(PrimaryWorkArea(), r.right - r.left, r.bottom - r.top);
      SetWindowPos(box, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const HHOOK hook = centring_hook;
    centring_hook = nullptr;
    UnhookWindowsHookEx(hook);
    return 0;
  }
  return CallNextHookEx(centring_hook, code, wparam, lparam);
}

}  // namespace

std::vector<Monitor> EnumerateMonitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  std::stable_partition(monitors.begin(), monitors.end(),
                        [](const Monitor& m) { return m.primary; });
  if (monitors.empty())
    monitors.push_back(
        {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), ScreenDpi(), true});
  return monitors;
}

POINT CentredOn(const RECT& area, int width, int height) {
  return {area.left + (area.right - area.left - width) / 2,
          area.top + (area.bottom - area.top - height) / 2};
}

int MessageBoxOnPrimary(const char* text, const char* caption, UINT type) {
  if (centring_hook == nullptr)
    centring_hook = SetWindowsHookExA(WH_CBT, CentreOnActivate, nullptr, GetCurrentThreadId());
  const int result = MessageBoxA(nullptr, text, caption, type);
  if (centring_hook != nullptr) {  // the box never activated
    UnhookWindowsHookEx(centring_hook);
    centring_hook = nullptr;
  }
  return result;
}

std::vector<Monitor> Win32Platform::Monitors() {
  return EnumerateMonitors();
}

}  // namespace gd
