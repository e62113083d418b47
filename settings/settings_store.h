// The per-user settings: whether the frame counter shows, which molecules take part, and
// the item last chosen in the settings dialog's scene. Each routine opens the key, reads
// or writes, and closes it again; nothing is cached between calls.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace gd {

inline constexpr std::string_view kSettingsKey = "Software\\Glimmerdrift";

struct TSaverSettings {
  std::uint8_t ShowFPS = 0;                // not 0: the frame counter shows at start
  std::array<std::uint8_t, 28> ShowRes{};  // entry i not 0: molecule i takes part
  std::uint32_t MaxFrameRate = 0;          // frames per second at most; 0: as many as it can
};

// A value that cannot be read or written; the message names it, e.g.
// "Failed to set data for 'isShowFPS'".
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Missing values give the defaults: no frame counter, every molecule taking part, no frame
// cap. A value of the wrong type throws; fields read before it keep their new values. A
// stored file that cannot be read throws too (and is never written over). MaxFrameRate is
// only read: nothing the saver offers writes it.
void LoadSettings(TSaverSettings& settings, std::string_view key = kSettingsKey);
void SaveSettings(TSaverSettings settings, std::string_view key = kSettingsKey);
std::int32_t LoadMeshResolution(std::string_view key = kSettingsKey);
void SaveMeshResolution(std::int32_t value, std::string_view key = kSettingsKey);

}  // namespace gd
