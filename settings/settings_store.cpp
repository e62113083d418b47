#include "settings/settings_store.h"

#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "platform/registry.h"

namespace gd {
namespace {

constexpr const char* kShowFpsValue = "isShowFPS";
constexpr const char* kShowResValue = "ArrayIsShowRes";
constexpr const char* kMeshResolutionValue = "MeshResolutions";
constexpr const char* kMaxFrameRateValue = "MaxFrameRate";

[[noreturn]] void Fail(const char* message, const std::string& name) {
  throw SettingsError(std::string(message) + " '" + name + "'");
}

// A key opened with creation; when even that fails, reads find nothing and writes fail.
class SettingsKey {
 public:
  explicit SettingsKey(std::string_view path) : key_(OpenCurrentUserKey(path, true)) {}

  // A stored file that cannot be read is an error, never a key without values.
  void CheckReadable() const {
    if (key_ && !key_->ReadError().empty()) throw SettingsError(key_->ReadError());
  }

  std::optional<RegValue> Find(const std::string& name) {
    return key_ ? key_->Query(name) : std::nullopt;
  }

  std::int32_t ReadInteger(const RegValue& value, const std::string& name) {
    if (value.data.size() > 4) Fail("Failed to get data for", name);
    if (value.type != kRegDword) Fail("Invalid data type for", name);
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < value.data.size(); ++k)
      n |= std::uint32_t{value.data[k]} << (8 * k);
    return static_cast<std::int32_t>(n);
  }

  // Copies at most `buffer.size()` raw bytes; strings and integers are not binary data.
  void ReadBinary(const RegValue& value, const std::string& name, std::span<std::uint8_t> buffer) {
    const bool textual = value.type == kRegString || value.type == kRegExpandString;
    if (textual || value.type == kRegDword || value.data.size() > buffer.size())
      Fail("Invalid data type for", name);
    std::memcpy(buffer.data(), value.data.data(), value.data.size());
  }

  void Write(const std::string& name, std::uint32_t type, std::span<const std::uint8_t> data) {
    if (!key_ || !key_->Write(name, type, data)) Fail("Failed to set data for", name);
  }

  void WriteInteger(const std::string& name, std::int32_t value) {
    const auto n = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                   static_cast<std::uint8_t>(n >> 16),
                                   static_cast<std::uint8_t>(n >> 24)};
    Write(name, kRegDword, bytes);
  }

 private:
  std::unique_ptr<RegistryKey> key_;
};

}  // namespace

void LoadSettings(TSaverSettings& settings, std::string_view key_path) {
  SettingsKey key(key_path);
  key.CheckReadable();
  if (const auto fps = key.Find(kShowFpsValue)) {
    settings.ShowFPS = key.ReadInteger(*fps, kShowFpsValue) != 0;
  } else {
    settings.ShowFPS = 0;
  }
  if (const auto res = key.Find(kShowResValue)) {
    key.ReadBinary(*res, kShowResValue, settings.ShowRes);
  } else {
    settings.ShowRes.fill(1);
  }
  if (const auto cap = key.Find(kMaxFrameRateValue)) {
    settings.MaxFrameRate = static_cast<std::uint32_t>(key.ReadInteger(*cap, kMaxFrameRateValue));
  } else {
    settings.MaxFrameRate = 0;
  }
}

void SaveSettings(TSaverSettings settings, std::string_view key_path) {
  SettingsKey key(key_path);
  key.WriteInteger(kShowFpsValue, settings.ShowFPS != 0 ? 1 : 0);
  key.Write(kShowResValue, kRegBinary, settings.ShowRes);
}

std::int32_t LoadMeshResolution(std::string_view key_path) {
  SettingsKey key(key_path);
  key.CheckReadable();
  const auto value = key.Find(kMeshResolutionValue);
  return value ? key.ReadInteger(*value, kMeshResolutionValue) : 1;
}

void SaveMeshResolution(std::int32_t value, std::string_view key_path) {
  SettingsKey key(key_path);
  key.WriteInteger(kMeshResolutionValue, value);
}

}  // namespace gd
