// Registry keys of HKEY_CURRENT_USER through the Windows registry itself.
#include <windows.h>

#include "platform/registry.h"

namespace gd {
namespace {

// Reads, writes, creates and deletes keys under HKEY_CURRENT_USER through the ANSI registry calls.
// OpenCurrentUserKey returns an object that owns one open handle and closes it when destroyed;
// copying is barred because two owners would close the same handle twice. A failed open, query or
// write comes back as null, an empty optional or false, without the system's error code.
class Win32RegistryKey final : public RegistryKey {
 public:
  explicit Win32RegistryKey(HKEY key) : key_(key) {}
  ~Win32RegistryKey() override { RegCloseKey(key_); }
  Win32RegistryKey(const Win32RegistryKey&) = delete;
  Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

  std::optional<RegValue> Query(const std::string& name) override {
    DWORD type = 0, size = 0;
    // Without a buffer the call reports only the type and byte count, which size the buffer for
    // the second call.
    if (RegQueryValueExA(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    RegValue value;
    value.type = type;
    value.data.resize(size);
    if (size > 0 && RegQueryValueExA(key_, name.c_str(), nullptr, &type, value.data.data(),
                                     &size) != ERROR_SUCCESS)
      return std::nullopt;
    value.data.resize(size);
    return value;
  }

  bool Write(const std::string& name, std::uint32_t type,
             std::span<const std::uint8_t> data) override {
    return RegSetValueExA(key_, name.c_str(), 0, type, data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
  }

 private:
  HKEY key_;
};

}  // namespace

std::unique_ptr<RegistryKey> OpenCurrentUserKey(std::string_view path, bool create) {
  const std::string p(path);
  HKEY key = nullptr;
  // Without create the key is opened with KEY_READ, so Write on it fails, and a missing key gives
  // null.
  const LONG rc = create ? RegCreateKeyExA(HKEY_CURRENT_USER, p.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr)
                         : RegOpenKeyExA(HKEY_CURRENT_USER, p.c_str(), 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return nullptr;
  return std::make_unique<Win32RegistryKey>(key);
}

void DeleteCurrentUserKey(std::string_view path) {
  RegDeleteKeyA(HKEY_CURRENT_USER, std::string(path).c_str());
}

}  // namespace gd
