/*
 * Reads a whole file into memory under a size limit, testing the open descriptor rather than the
 * path, so the file checked is the file read. Both entry points end in ReadOpened: one opens the
 * path directly, the other, outside Windows, walks down from a folder one part at a time. Thin
 * wrappers hide the systems' differing calls, and a small owner closes each descriptor on the way
 * out, also when a stop request throws.
 */
#include "platform/limited_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <system_error>

#include "platform/stop_flag.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace gd {
namespace {

// 65536 bytes, the most one read asks for, so the narrowing cast in the Windows ReadSome loses
// nothing.
constexpr std::size_t kChunk = std::size_t{1} << 16;

#ifdef _WIN32
using FileStatus = struct _stat64;
int OpenForReading(const std::filesystem::path& path) {
  // Binary mode leaves line ends and Ctrl+Z as they are, so the bytes read can match the size in
  // the status.
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int Status(int fd, FileStatus& status) {
  return ::_fstat64(fd, &status);
}
bool IsRegular(const FileStatus& status) {
  return (status.st_mode & _S_IFMT) == _S_IFREG;
}
long long ReadSome(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(size));
}
void Close(int fd) {
  ::_close(fd);
}
#else
using FileStatus = struct stat;
int OpenForReading(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}
int OpenFolder(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
int OpenBelow(int folder, const std::filesystem::path& name, bool last) {
  // Parts on the way must be folders; only the last may be something else, so only it needs the
  // flags for FIFOs and terminals.
  const int flags = last ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_RDONLY | O_DIRECTORY;
  return ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}
int Status(int fd, FileStatus& status) {
  return ::fstat(fd, &status);
}
bool IsRegular(const FileStatus& status) {
  return S_ISREG(status.st_mode);
}
long long ReadSome(int fd, char* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}
void Close(int fd) {
  ::close(fd);
}
#endif

// Owns one descriptor; a negative number, from a failed open, is held but not closed. Copying is
// barred because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) Close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

LimitedFile Failed(std::string why) {
  LimitedFile result;
  result.outcome = LimitedFile::Outcome::kFailed;
  result.error = std::move(why);
  return result;
}

LimitedFile OpenFailed(const std::filesystem::path& path, int error) {
  if (error == ENOENT || error == ENOTDIR) return {};
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return Failed("not a regular file");
  return Failed(ErrorText(error));
}

LimitedFile ReadOpened(const Descriptor& fd, std::size_t limit, StopPolling poll) {
  FileStatus status{};
  if (Status(fd.get(), status) != 0) return Failed(ErrorText(errno));
  if (!IsRegular(status)) return Failed("not a regular file");
  const std::string too_large = "larger than " + SizeText(limit);
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > limit)
    return Failed(too_large);

  LimitedFile result;
  result.bytes.reserve(static_cast<std::size_t>(status.st_size));
  char chunk[kChunk];
  for (;;) {
    if (poll == StopPolling::kYes) ThrowIfStopRequested();
    // One byte past the limit tells a file that grew while it was read.
    const std::size_t want = std::min(kChunk, limit + 1 - result.bytes.size());
    // With a limit of 100, a file of exactly 100 bytes is asked for 101 and gives 100, then is
    // asked for 1 and gives 0: read. A 101st byte makes it too large.
    const long long n = ReadSome(fd.get(), chunk, want);
    // A signal interrupted the read; going round again passes the stop check first.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(ErrorText(errno));
    if (n == 0) break;
    result.bytes.append(chunk, static_cast<std::size_t>(n));
    if (result.bytes.size() > limit) return Failed(too_large);
  }
  result.outcome = LimitedFile::Outcome::kRead;
  return result;
}

}  // namespace

LimitedFile ReadLimitedFile(const std::filesystem::path& path, std::size_t limit,
                            StopPolling poll) {
  const Descriptor fd(OpenForReading(path));
  if (fd.get() < 0) return OpenFailed(path, errno);
  return ReadOpened(fd, limit, poll);
}

LimitedFile ReadLimitedFileBeneath(const std::filesystem::path& folder,
                                   const std::filesystem::path& relative, std::size_t limit,
                                   StopPolling poll) {
  // Joining a rooted path to `folder` could drop the folder altogether.
  if (relative.empty() || relative.has_root_path()) return Failed("not inside the folder");
  for (const std::filesystem::path& part : relative)
    if (part == "..") return Failed("not inside the folder");
#ifdef _WIN32
  return ReadLimitedFile(folder / relative, limit, poll);
#else
  std::unique_ptr<Descriptor> at = std::make_unique<Descriptor>(OpenFolder(folder));
  if (at->get() < 0) return OpenFailed(folder, errno);
  std::filesystem::path reached = folder;
  // The last part may be empty: "a/" splits into "a" and "", so "a" is opened as a folder, which
  // ReadOpened then refuses.
  const auto last = std::prev(relative.end());
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    if (part->empty() || *part == ".") continue;
    reached /= *part;
    auto next = std::make_unique<Descriptor>(OpenBelow(at->get(), *part, part == last));
    if (next->get() < 0) {
      // Saved first, because fstatat may overwrite errno.
      const int error = errno;
      // A link opened as a folder without following it fails as "not a folder".
      struct stat link {};
      if (error == ELOOP || (error == ENOTDIR &&
                             ::fstatat(at->get(), part->c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISLNK(link.st_mode)))
        return Failed("a link where a file or folder was; not followed");
      return OpenFailed(reached, error);
    }
    // The parent closes only here, after openat and fstatat have used it.
    at = std::move(next);
  }
  return ReadOpened(*at, limit, poll);
#endif
}

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024;
  // Only exact multiples take the larger unit: 1572864 is no whole number of MiB but 1536 * 1024,
  // so "1536 KiB"; 1025 stays "1025 bytes".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace gd
