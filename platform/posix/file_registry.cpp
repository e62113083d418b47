// Registry keys as files: $XDG_CONFIG_HOME/glimmerdrift/<key path>.reg (default
// ~/.config).
//
// - Every write re-reads the file under an advisory lock and replaces it atomically (a
//   temp file beside it, fsync, rename), so no reader ever sees half a file, two savers
//   writing at once lose nothing, and a save that fails halfway leaves the old file whole.
//   The lock file is there only while a save holds it; a save gives up on a lock held for
//   seconds (or at a termination signal) with the reason, and never waits for ever.
// - A file that exists but cannot be read (permissions, an I/O error, too many open
//   files, larger than 4 MiB, or no regular file: a FIFO or a link to a device) is never
//   taken for a missing one: the key reports it and refuses to write. Opening never
//   blocks (platform/limited_file.h).
// - A settings file that is a symbolic link (dotfile managers) stays one: the link's
//   target is replaced.
// - Lines the parser cannot read are reported with their line number and skipped; the
//   next save keeps a copy of the file as it was (".unreadable-<time>") before dropping them.
#include "platform/posix/file_registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/limited_file.h"
#include "platform/log.h"
#include "platform/posix/reg_file_format.h"
#include "platform/registry.h"
#include "platform/stop_flag.h"

namespace gd {
namespace file_registry {

FileCalls DefaultCalls() {
  return {::write, ::fsync, ::rename};
}

FileCalls& Calls() {
  static FileCalls calls = DefaultCalls();
  return calls;
}

}  // namespace file_registry

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links
// Ours are a few hundred bytes; regedit exports of one key stay far below this.
constexpr std::size_t kMaxSettingsBytes = std::size_t{4} << 20;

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

// The file a link (or a chain of them) points at; the path itself when it is no link.
fs::path LinkTarget(fs::path path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;  // a loop: opening it fails with ELOOP, which is reported
}

std::string SystemError(int error) {
  return std::strerror(error);
}

// A save takes milliseconds: a lock held for seconds belongs to a process that hangs (or
// is stopped), and waiting on it for ever would hang this one too.
constexpr double kLockPatienceSeconds = 3;
// Asked often: a save that asks less often than the others would lose every race to them.
// Most waits are for a save of a few hundred microseconds: the first 0.1 s polls faster.
constexpr long kLockFirstPollsNs = 100'000;
constexpr int kLockFirstPolls = 1000;  // the first 0.1 s
constexpr long kLockPollNs = 1'000'000;

// The lock of one key's file: "<file>.lock", there only while a process holds it (one
// that died leaves it unlocked, which holds nobody up). A lock that cannot be made at all
// (a read-only folder) is done without: the save then fails on its own, with the reason.
// Waiting gives up after kLockPatienceSeconds, and at once when a termination signal asks
// for a stop.
class FileLock {
 public:
  explicit FileLock(const fs::path& file) : path_(file.string() + ".lock") {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(kLockPatienceSeconds);
    int fd = -1;
    int polls = 0;
    for (;;) {
      if (fd < 0) fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) return;
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (IsStillNamed(fd)) {
          fd_ = fd;
          return;
        }
        ::close(fd);  // its holder removed it as we waited: the next one is a new file
        fd = -1;
        continue;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(fd);
        return;
      }
      if (StopWasRequested() || std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        gave_up_ = StopWasRequested()
                       ? "a stop was asked for while waiting for its lock"
                       : "another process has held its lock " + path_ + " for more than " +
                             std::to_string(static_cast<int>(kLockPatienceSeconds)) + " s";
        return;
      }
      const timespec pause{0, ++polls <= kLockFirstPolls ? kLockFirstPollsNs : kLockPollNs};
      ::nanosleep(&pause, nullptr);  // a signal ends it early
    }
  }
  ~FileLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());  // while still held: a waiter then sees another file
    ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Not empty when waiting gave up: why.
  const std::string& GaveUp() const { return gave_up_; }

 private:
  bool IsStillNamed(int fd) const {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  }

  std::string path_;
  int fd_ = -1;
  std::string gave_up_;
};

struct FileRead {
  enum Outcome { kMissing, kRead, kFailed } outcome = kMissing;
  std::string error;  // kFailed: why
  regfile::Parsed parsed;
};

FileRead ReadFile(const fs::path& file, std::string_view key_path) {
  FileRead result;
  LimitedFile read = ReadLimitedFile(file, kMaxSettingsBytes);
  switch (read.outcome) {
    case LimitedFile::Outcome::kMissing: return result;
    case LimitedFile::Outcome::kFailed:
      result.outcome = FileRead::kFailed;
      result.error = std::move(read.error);
      return result;
    case LimitedFile::Outcome::kRead: break;
  }
  result.outcome = FileRead::kRead;
  result.parsed = regfile::Parse(read.bytes, key_path);
  return result;
}

// The key is opened several times at start (settings, mesh resolution, molecule folder):
// a file that cannot be read, or a line of it, is reported once.
void WarnOnce(const std::string& message) {
  static std::mutex mutex;
  static std::set<std::string> said;
  const std::lock_guard lock(mutex);
  if (said.size() >= 256 || said.insert(message).second) log::Warning(message);
}

void ReportSkippedLines(const fs::path& file, const regfile::Parsed& parsed) {
  for (const regfile::Warning& w : parsed.warnings)
    WarnOnce("settings file " + file.string() + ":" + std::to_string(w.line) + ": " + w.what +
             "; the line is skipped");
  if (parsed.warning_count > parsed.warnings.size())
    WarnOnce("settings file " + file.string() + ": " +
             std::to_string(parsed.warning_count - parsed.warnings.size()) + " more lines skipped");
}

// A write past the file-size limit raises SIGXFSZ, which would end the process before it
// could clean up: hold the signal back so the write fails with EFBIG instead.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() {
    sigemptyset(&held_);
    sigaddset(&held_, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &held_, &previous_);
  }
  ~FileSizeSignalHeld() {
    const timespec none{};
    while (sigtimedwait(&held_, nullptr, &none) == SIGXFSZ) {
    }
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  sigset_t held_, previous_;
};

bool WriteAll(int fd, const std::string& text) {
  const file_registry::FileCalls& calls = file_registry::Calls();
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = calls.write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return calls.fsync(fd) == 0;
}

// Replaces `file` with `text` or leaves it as it was; no temp file stays behind. `why`
// says what failed (for the caller to report).
bool WriteAtomically(const fs::path& file, const std::string& text, std::string& why) {
  std::string temp = (file.parent_path() / ("." + file.filename().string() + ".tmp-XXXXXX"));
  FileSizeSignalHeld held;
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "cannot save " + file.string() + ": " + SystemError(errno);
    return false;
  }
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);  // keep its mode
  bool ok = WriteAll(fd, text);
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && file_registry::Calls().rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    why = "cannot save " + file.string() + ": " + SystemError(error);
    return false;
  }
  if (const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    file_registry::Calls().fsync(dir);  // the rename itself reaches the disk
    ::close(dir);
  }
  return true;
}

void KeepCopy(const fs::path& file) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  const fs::path aside = file.string() + ".unreadable-" + stamp;
  std::error_code ec;
  fs::copy_file(file, aside, fs::copy_options::skip_existing, ec);
  if (!ec) log::Warning("kept the settings file as it was in " + aside.string());
}

class FileRegistryKey final : public RegistryKey {
 public:
  FileRegistryKey(std::string key_path, fs::path file, FileRead read)
      : key_path_(std::move(key_path)), file_(std::move(file)) {
    if (read.outcome == FileRead::kFailed) {
      read_error_ = "cannot read the settings file " + file_.string() + ": " + read.error;
      WarnOnce(read_error_);
    } else {
      ReportSkippedLines(file_, read.parsed);
      values_ = std::move(read.parsed.values);
    }
  }

  std::optional<RegValue> Query(const std::string& name) override {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  bool Write(const std::string& name, std::uint32_t type,
             std::span<const std::uint8_t> data) override {
    write_error_.clear();
    FileLock lock(file_);
    if (!lock.GaveUp().empty()) {
      write_error_ = "not saving " + file_.string() + ": " + lock.GaveUp();
      log::Warning(write_error_);
      return false;
    }
    const fs::path target = LinkTarget(file_);
    FileRead current = ReadFile(target, key_path_);
    if (current.outcome == FileRead::kFailed) {
      write_error_ =
          "not saving over " + target.string() + ", which cannot be read: " + current.error;
      log::Warning(write_error_);
      return false;
    }
    if (!current.parsed.warnings.empty()) KeepCopy(target);
    regfile::Values& values = current.parsed.values;
    RegValue value{type, {data.begin(), data.end()}};
    if (const auto it = values.find(name); it != values.end())
      it->second = std::move(value);  // the name keeps the spelling it was stored with
    else
      values.emplace(name, std::move(value));
    if (!WriteAtomically(target, regfile::Format(key_path_, values), write_error_)) {
      log::Warning(write_error_);
      return false;
    }
    values_ = std::move(values);
    read_error_.clear();
    return true;
  }

  std::string ReadError() const override { return read_error_; }
  std::string WriteError() const override { return write_error_; }

 private:
  std::string key_path_;
  fs::path file_;
  regfile::Values values_;
  std::string read_error_;
  std::string write_error_;
};

}  // namespace

std::unique_ptr<RegistryKey> OpenCurrentUserKey(std::string_view path, bool create) {
  const std::optional<fs::path> file = KeyFile(path);
  if (!file) return nullptr;
  FileRead read = ReadFile(LinkTarget(*file), path);
  if (read.outcome == FileRead::kMissing) {
    if (!create) return nullptr;
    std::error_code ec;
    fs::create_directories(file->parent_path(), ec);
    // A key that cannot be made now (a full or read-only disk, a lock held for long) is
    // one without values: the defaults hold, and its first save says why it fails.
    const FileLock lock(*file);
    const fs::path target = LinkTarget(*file);
    read = ReadFile(target, path);
    if (!lock.GaveUp().empty()) {
      WarnOnce("cannot make the settings file " + file->string() + ": " + lock.GaveUp() +
               "; the defaults are used");
    } else if (read.outcome == FileRead::kMissing) {
      fs::create_directories(target.parent_path(), ec);
      std::string why;
      if (!WriteAtomically(target, regfile::Format(path, {}), why)) WarnOnce(why);
    }
  }
  return std::make_unique<FileRegistryKey>(std::string(path), *file, std::move(read));
}

void DeleteCurrentUserKey(std::string_view path) {
  if (const std::optional<fs::path> file = KeyFile(path)) {
    std::error_code ec;
    fs::remove(*file, ec);
    fs::remove(file->string() + ".lock", ec);
  }
}

}  // namespace gd
