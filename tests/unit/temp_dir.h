// A folder of the test's own under the temp folder, removed with all it holds when the
// object ends: tests run in parallel and one after another in one process, and none may
// find another's files or leave its own behind.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace gd::test {

class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& prefix) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() /
                             (prefix + std::to_string(entropy() % 1000000000u));
      if (std::filesystem::create_directory(candidate)) dir_ = candidate;
    }
    if (dir_.empty()) throw std::runtime_error("no temporary folder for " + prefix);
  }
  ~ScopedTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Writes `text` to `file`, making its folders.
inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace gd::test
