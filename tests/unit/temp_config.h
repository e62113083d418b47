// A throw-away settings folder: XDG_CONFIG_HOME points into a fresh folder under /tmp for
// the object's life, XDG_DATA_HOME (the user's own molecules) into a folder beside it; the
// old values come back and the folder goes when it ends, so no later save recreates it.
#pragma once

#ifndef _WIN32
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace gd::test {

class ScopedConfigHome {
 public:
  explicit ScopedConfigHome(const char* prefix = "gd-settings-") : folder_(prefix) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_data_ = old;
    ::setenv("XDG_CONFIG_HOME", dir().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir() / "data").c_str(), 1);
  }
  ~ScopedConfigHome() {
    Restore("XDG_CONFIG_HOME", old_);
    Restore("XDG_DATA_HOME", old_data_);
    std::error_code ec;  // a test may have closed the folder to its owner; it goes anyway
    std::filesystem::permissions(dir(), std::filesystem::perms::owner_all, ec);
  }
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  const std::filesystem::path& dir() const { return folder_.path(); }

 private:
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }

  ScopedTempDir folder_;
  std::optional<std::string> old_, old_data_;
};

}  // namespace gd::test
#endif
