// A few native operations of the Windows platform that its tests drive it with, reachable
// without <windows.h>. Message numbers are those of <winuser.h>.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace gd::win32 {

// Whether the value "ScreenSaveUsePassword" of the current user's key `key_path` asks for
// the saver password: a DWORD not 0, or a string holding a decimal integer not 0. Anything
// else, a missing key or value included, asks for none.
bool PasswordRequiredIn(std::string_view key_path);

// Posts a key-down as the keyboard would: WM_SYSKEYDOWN with the context bit while Alt is
// held, WM_KEYDOWN otherwise; the scan code comes from the key.
void PostKeyDown(NativeWindow window, std::uint16_t key, bool alt);

void PostNativeMessage(NativeWindow window, unsigned message, std::uintptr_t wparam,
                       std::intptr_t lparam);

}  // namespace gd::win32
