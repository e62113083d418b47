// Registry-style per-user storage: keys under the current user's root holding named,
// typed values. Windows uses the real registry; elsewhere one text file per key in the
// regedit export syntax (platform/posix/file_registry.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gd {

// Value types, numbered as the Windows registry numbers them.
enum RegType : std::uint32_t {
  kRegNone = 0,
  kRegString = 1,
  kRegExpandString = 2,
  kRegBinary = 3,
  kRegDword = 4,
};

struct RegValue {
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;
};

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // The value, or nothing when the key has no value of that name.
  virtual std::optional<RegValue> Query(const std::string& name) = 0;
  // Stores the value; false when it could not be stored.
  virtual bool Write(const std::string& name, std::uint32_t type,
                     std::span<const std::uint8_t> data) = 0;
  // Why the key's stored values could not be read (then Query finds nothing and Write
  // refuses, so nothing stored is overwritten); empty when they were read.
  virtual std::string ReadError() const { return {}; }
  // Why the last Write failed, for the user; may be empty.
  virtual std::string WriteError() const { return {}; }
};

// Opens `path` (backslash-separated, e.g. "Software\\Glimmerdrift") under the current
// user's root; `create` makes it when missing. Nothing when it cannot be opened.
std::unique_ptr<RegistryKey> OpenCurrentUserKey(std::string_view path, bool create);

// Removes the key and its values (tests use it to clean up their own keys).
void DeleteCurrentUserKey(std::string_view path);

}  // namespace gd
