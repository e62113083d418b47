// Registry keys as files: $XDG_CONFIG_HOME/glimmerdrift/<key path>.reg (default
// ~/.config). Every write re-reads the file under an advisory lock and replaces it
// atomically (temp file + rename), so no reader ever sees half a file and two savers
// writing at once leave one complete file. A file that cannot be parsed is reported with
// its path and line, reads then find no values, and the next write moves it aside first.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "platform/posix/reg_file_format.h"
#include "platform/registry.h"

namespace gd {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> KeyFile(std::string_view key_path) {
  fs::path root;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    root = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    root = fs::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  fs::path file = root / "glimmerdrift";
  std::string part;
  for (char c : key_path) {
    if (c == '\\') {
      if (!part.empty()) file /= part;
      part.clear();
    } else {
      part.push_back(c == '/' ? '_' : c);
    }
  }
  if (part.empty()) return std::nullopt;
  return file / (part + ".reg");
}

class FileLock {
 public:
  explicit FileLock(const fs::path& file) {
    fd_ = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

enum class ReadOutcome { kMissing, kRead, kUnreadable };

ReadOutcome ReadValues(const fs::path& file, regfile::Values& values) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return ReadOutcome::kMissing;
  std::stringstream text;
  text << in.rdbuf();
  try {
    values = regfile::Parse(text.str());
    return ReadOutcome::kRead;
  } catch (const regfile::ParseError& e) {
    log::Warning("settings file " + file.string() + ":" + std::to_string(e.line()) +
                 " cannot be read (" + e.what() + "); using defaults");
    values.clear();
    return ReadOutcome::kUnreadable;
  }
}

bool WriteAtomically(const fs::path& file, const std::string& text) {
  const fs::path temp = file.string() + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (ok && ::rename(temp.c_str(), file.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

void SetAside(const fs::path& file) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  const fs::path aside = file.string() + ".unreadable-" + stamp;
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (!ec) log::Warning("kept the unreadable settings file as " + aside.string());
}

class FileRegistryKey final : public RegistryKey {
 public:
  FileRegistryKey(std::string key_path, fs::path file)
      : key_path_(std::move(key_path)), file_(std::move(file)) {
    ReadValues(file_, values_);
  }

  std::optional<RegValue> Query(const std::string& name) override {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  bool Write(const std::string& name, std::uint32_t type,
             std::span<const std::uint8_t> data) override {
    FileLock lock(file_);
    regfile::Values current;
    if (ReadValues(file_, current) == ReadOutcome::kUnreadable) SetAside(file_);
    current[name] = RegValue{type, {data.begin(), data.end()}};
    if (!WriteAtomically(file_, regfile::Format(key_path_, current))) return false;
    values_ = std::move(current);
    return true;
  }

 private:
  std::string key_path_;
  fs::path file_;
  regfile::Values values_;
};

}  // namespace

std::unique_ptr<RegistryKey> OpenCurrentUserKey(std::string_view path, bool create) {
  const std::optional<fs::path> file = KeyFile(path);
  if (!file) return nullptr;
  std::error_code ec;
  if (!fs::exists(*file, ec)) {
    if (!create) return nullptr;
    fs::create_directories(file->parent_path(), ec);
    FileLock lock(*file);
    if (!fs::exists(*file, ec) && !WriteAtomically(*file, regfile::Format(path, {})))
      return nullptr;
  }
  return std::make_unique<FileRegistryKey>(std::string(path), *file);
}

void DeleteCurrentUserKey(std::string_view path) {
  if (const std::optional<fs::path> file = KeyFile(path)) {
    std::error_code ec;
    fs::remove(*file, ec);
    fs::remove(file->string() + ".lock", ec);
  }
}

}  // namespace gd
