// IdleMinutes: how many minutes without input the idle watcher (glimmerdrift --watch-idle)
// waits before it starts the saver; 0 keeps it from ever starting. A DWORD beside the
// dialog's values that only a hand edit writes: it is read, never written, and a value of
// the wrong type or out of range gives one warning and the default, never an error.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/settings_store.h"

namespace gd {

inline constexpr std::uint32_t kIdleMinutesDefault = 10;
inline constexpr std::uint32_t kIdleMinutesMax = 9999;  // as Windows' own wait box takes it

std::uint32_t LoadIdleMinutes(std::string_view key = kSettingsKey);

}  // namespace gd
