#include "settings/settings_store.h"

#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "platform/log.h"
#include "platform/registry.h"

namespace gd {
namespace {

constexpr const char* kShowFpsValue = "isShowFPS";
constexpr const char* kShowResValue = "ArrayIsShowRes";
constexpr const char* kMeshResolutionValue = "MeshResolutions";

// A value beside the dialog's own: how it is stored and what stands in for it.
struct ExtraValue {
  const char* name;
  std::uint32_t type;                    // kRegDword, or kRegString (expandable will do)
  std::uint32_t max;                     // a DWORD is taken from 0 to max
  std::uint32_t fallback;                // a DWORD's default
  const char* fallback_text;             // the default, as the warning names it
  std::uint32_t TSaverSettings::*field;  // where LoadSettings puts a DWORD
};

constexpr ExtraValue kExtraValues[] = {
    {"MaxFrameRate", kRegDword, kMaxFrameRateLimit, 0, "0 (no cap)", &TSaverSettings::MaxFrameRate},
    {"IdleMinutes", kRegDword, kIdleMinutesLimit, kDefaultIdleMinutes, "10",
     &TSaverSettings::IdleMinutes},
    {"MoleculeFolder", kRegString, 0, 0, "the default folder", nullptr},
};
constexpr const ExtraValue& kMoleculeFolderRow = kExtraValues[2];
static_assert(std::string_view(kMoleculeFolderRow.name) == "MoleculeFolder");

std::string TypeName(std::uint32_t type) {
  switch (type) {
    case kRegString: return "a string";
    case kRegExpandString: return "an expandable string";
    case kRegBinary: return "binary data";
    case kRegDword: return "a DWORD";
    default: return "a value of type " + std::to_string(type);
  }
}

std::uint32_t LittleEndian(const std::vector<std::uint8_t>& data) {
  std::uint32_t n = 0;
  for (std::size_t k = 0; k < data.size() && k < 4; ++k) n |= std::uint32_t{data[k]} << (8 * k);
  return n;
}

// The stored value when its row can use it; else nothing, with one warning when it is
// there but unusable. Only reads: the stored value stays as it is.
std::optional<RegValue> UsableExtra(RegistryKey* key, const ExtraValue& row) {
  std::optional<RegValue> value = key != nullptr ? key->Query(row.name) : std::nullopt;
  if (!value) return std::nullopt;
  const auto warn = [&](const std::string& why) {
    log::Warning(std::string("settings: ") + row.name + " " + why + "; " + row.fallback_text +
                 " is used");
    return std::nullopt;
  };
  if (row.type == kRegString) {
    if (value->type != kRegString && value->type != kRegExpandString)
      return warn("is " + TypeName(value->type) + ", not text");
    return value;
  }
  if (value->type != kRegDword) return warn("is " + TypeName(value->type) + ", not a DWORD");
  if (value->data.empty() || value->data.size() > 4)
    return warn("is a DWORD of " + std::to_string(value->data.size()) + " bytes");
  if (const std::uint32_t n = LittleEndian(value->data); n > row.max)
    return warn("holds " + std::to_string(n) + ", outside 0 to " + std::to_string(row.max));
  return value;
}

void LoadExtraDwords(RegistryKey* key, TSaverSettings& settings) {
  for (const ExtraValue& row : kExtraValues) {
    if (row.field == nullptr) continue;
    const std::optional<RegValue> value = UsableExtra(key, row);
    settings.*row.field = value ? LittleEndian(value->data) : row.fallback;
  }
}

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

  RegistryKey* get() const { return key_.get(); }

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

  // The message names the value, as the registry's does, and then why it failed.
  void Write(const std::string& name, std::uint32_t type, std::span<const std::uint8_t> data) {
    if (key_ && key_->Write(name, type, data)) return;
    const std::string why = key_ ? key_->WriteError() : "the settings cannot be opened";
    throw SettingsError("Failed to set data for '" + name + "'" + (why.empty() ? "" : ": " + why));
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
  LoadExtraDwords(key.get(), settings);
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

std::optional<std::string> LoadMoleculeFolderValue(std::string_view key_path) {
  const std::unique_ptr<RegistryKey> key = OpenCurrentUserKey(key_path, false);
  const std::optional<RegValue> value = UsableExtra(key.get(), kMoleculeFolderRow);
  if (!value) return std::nullopt;
  std::string text(value->data.begin(), value->data.end());
  if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace gd
