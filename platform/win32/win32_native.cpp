// Native operations for the Windows tests (platform/win32/win32_native.h).
#include "platform/win32/win32_native.h"

#include "platform/win32/win32_platform.h"

namespace gd::win32 {

// Posts messages to a window's queue and returns before they are handled, so the message loop must
// run before any effect shows.
void PostKeyDown(NativeWindow window, std::uint16_t key, bool alt) {
  const LPARAM scan_code = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  // Repeat count 1, scan code from bit 16, Alt in bit 29: scan code 0x1E with Alt gives
  // 0x201E0001.
  const LPARAM lparam = 1 | (scan_code << 16) | (alt ? LPARAM{1} << 29 : 0);
  PostMessageA(reinterpret_cast<HWND>(window), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, lparam);
}

void PostNativeMessage(NativeWindow window, unsigned message, std::uintptr_t wparam,
                       std::intptr_t lparam) {
  PostMessageA(reinterpret_cast<HWND>(window), message, wparam, lparam);
}

}  // namespace gd::win32
