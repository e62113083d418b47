// The per-user settings: whether the frame counter shows, which molecules take part, and
// the item last chosen in the settings dialog's scene. Each routine opens the key, reads
// or writes, and closes it again; nothing is cached between calls.
//
// Beside the three values the dialog owns, the key holds values that only a hand edit (or
// an option file) writes: MaxFrameRate, IdleMinutes, MoleculeFolder. Each of those is read
// on its own, as its row in one table says: a value of the wrong type or out of range
// gives one warning line (stderr and log) and its default, never an error, and is left
// stored as it is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gd {

inline constexpr std::string_view kSettingsKey = "Software\\Glimmerdrift";

inline constexpr std::uint32_t kMaxFrameRateLimit = 1000;  // as -max-fps takes it
inline constexpr std::uint32_t kDefaultIdleMinutes = 10;
inline constexpr std::uint32_t kIdleMinutesLimit = 9999;  // as Windows' own wait box takes it

struct TSaverSettings {
  std::uint8_t ShowFPS = 0;                // not 0: the frame counter shows at start
  std::array<std::uint8_t, 28> ShowRes{};  // entry i not 0: molecule i takes part
  std::uint32_t MaxFrameRate = 0;          // frames per second at most; 0: as many as it can
  std::uint32_t IdleMinutes = kDefaultIdleMinutes;  // idle minutes before it starts; 0: never
};

// A value that cannot be read or written; the message names it, e.g.
// "Failed to set data for 'isShowFPS'".
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Missing values give the defaults: no frame counter, every molecule taking part, no frame
// cap, 10 idle minutes. One of the dialog's values of the wrong type throws; fields read
// before it keep their new values. A stored file that cannot be read throws too (and is
// never written over). MaxFrameRate and IdleMinutes are read first and never throw; nothing
// the saver offers writes them.
void LoadSettings(TSaverSettings& settings, std::string_view key = kSettingsKey);
void SaveSettings(TSaverSettings settings, std::string_view key = kSettingsKey);
std::int32_t LoadMeshResolution(std::string_view key = kSettingsKey);
void SaveMeshResolution(std::int32_t value, std::string_view key = kSettingsKey);

// The stored "MoleculeFolder" text; nothing when it is missing, empty or not usable (then
// with a warning).
std::optional<std::string> LoadMoleculeFolderValue(std::string_view key = kSettingsKey);

}  // namespace gd
