// A throw-away settings folder: XDG_CONFIG_HOME points into a fresh folder under /tmp for
// the object's life, XDG_DATA_HOME (the user's own molecules) into a folder beside it; the
// old values come back and the folder goes when it ends, so no later save recreates it.
#pragma once

#ifndef _WIN32
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace gd::test {

class ScopedConfigHome {
 public:
  explicit ScopedConfigHome(const char* prefix = "gd-settings-") {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_data_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  ~ScopedConfigHome() {
    Restore("XDG_CONFIG_HOME", old_);
    Restore("XDG_DATA_HOME", old_data_);
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

 private:
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }

  std::filesystem::path dir_;
  std::optional<std::string> old_, old_data_;
};

}  // namespace gd::test
#endif
