/*
 * Reads one number from the user's registry key and returns a usable value whatever it finds: an
 * absent key or value gives the default silently, while one that is unreadable, mistyped, wrongly
 * sized or too large goes through a helper that logs why and returns that same default.
 */
#include "settings/idle_minutes.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/log.h"
#include "platform/registry.h"

namespace gd {
namespace {

constexpr const char* kIdleMinutesValue = "IdleMinutes";

std::uint32_t UseDefault(const std::string& why) {
  log::Warning(std::string("settings: ") + kIdleMinutesValue + " " + why + "; " +
               std::to_string(kIdleMinutesDefault) + " is used");
  return kIdleMinutesDefault;
}

}  // namespace

std::uint32_t LoadIdleMinutes(std::string_view key_path) {
  const std::unique_ptr<RegistryKey> key = OpenCurrentUserKey(key_path, false);
  if (!key) return kIdleMinutesDefault;
  if (!key->ReadError().empty()) return UseDefault("cannot be read: " + key->ReadError());
  const std::optional<RegValue> value = key->Query(kIdleMinutesValue);
  if (!value) return kIdleMinutesDefault;
  if (value->type != kRegDword) return UseDefault("is not a DWORD");
  if (value->data.empty() || value->data.size() > 4)
    return UseDefault("is a DWORD of " + std::to_string(value->data.size()) + " bytes");
  // Lowest byte first: 2C 01 gives 44 + 256 = 300. The size check above keeps the shift to 24 bits
  // at most.
  std::uint32_t minutes = 0;
  for (std::size_t k = 0; k < value->data.size(); ++k)
    minutes |= std::uint32_t{value->data[k]} << (8 * k);
  if (minutes > kIdleMinutesMax)
    return UseDefault("holds " + std::to_string(minutes) + ", outside 0 to " +
                      std::to_string(kIdleMinutesMax));
  return minutes;
}

}  // namespace gd
