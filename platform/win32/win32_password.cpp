// The system's saver password: the "ScreenSaveUsePassword" setting and the functions of
// the Windows 9x password libraries, loaded from the system directory when they exist.
#include <charconv>
#include <cstring>

#include "platform/registry.h"
#include "platform/win32/win32_native.h"
#include "platform/win32/win32_platform.h"

namespace gd {
namespace {

constexpr char kDesktopKey[] = "Control Panel\\Desktop";

using VerifyScreenSavePwdFn = BOOL(WINAPI*)(HWND);
using PwdChangePasswordFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);

// Windows has stored the setting as text as well as a number; text that is not a whole
// decimal number asks for no password, so a broken value can never lock the saver open.
bool NonZeroInteger(const RegValue& value) {
  if (value.type == kRegDword) {
    std::uint32_t number = 0;
    if (value.data.size() < sizeof number) return false;
    std::memcpy(&number, value.data.data(), sizeof number);
    return number != 0;
  }
  if (value.type != kRegString || value.data.empty()) return false;
  const char* text = reinterpret_cast<const char*>(value.data.data());
  const char* end = text + strnlen(text, value.data.size());
  if (text != end && *text == '+') ++text;
  int number = 0;
  const auto [stop, error] = std::from_chars(text, end, number);
  return error == std::errc() && stop == end && number != 0;
}

// `file` in the system directory, empty when the directory cannot be read.
std::string SystemLibraryPath(const char* file) {
  char directory[MAX_PATH];
  const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  std::string path(directory, length);
  if (path.back() != '\\') path += '\\';
  return path + file;
}

// A library of the system directory, freed when it goes out of scope.
class SystemLibrary {
 public:
  explicit SystemLibrary(const char* file) {
    const std::string path = SystemLibraryPath(file);
    if (!path.empty()) module_ = LoadLibraryA(path.c_str());
  }
  ~SystemLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  template <typename Function>
  Function Find(const char* name) const {
    if (module_ == nullptr) return nullptr;
    // Through the generic function type: a direct cast of FARPROC draws a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace

namespace win32 {

bool PasswordRequiredIn(std::string_view key_path) {
  const std::unique_ptr<RegistryKey> key = OpenCurrentUserKey(key_path, false);
  if (!key) return false;
  const std::optional<RegValue> value = key->Query("ScreenSaveUsePassword");
  return value && NonZeroInteger(*value);
}

}  // namespace win32

bool Win32Platform::PasswordRequired() {
  return win32::PasswordRequiredIn(kDesktopKey);
}

std::optional<bool> Win32Platform::VerifyPassword(NativeWindow window) {
  const SystemLibrary library("password.cpl");
  const auto verify = library.Find<VerifyScreenSavePwdFn>("VerifyScreenSavePwd");
  if (verify == nullptr) return std::nullopt;
  return verify(reinterpret_cast<HWND>(window)) != FALSE;
}

void Win32Platform::ChangePassword(NativeWindow parent) {
  const SystemLibrary library("mpr.dll");
  const auto change = library.Find<PwdChangePasswordFn>("PwdChangePasswordA");
  if (change != nullptr) change("SCRSAVE", reinterpret_cast<HWND>(parent), 0, nullptr);
}

}  // namespace gd
