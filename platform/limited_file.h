// Reading a file that someone else controls (settings, the user's molecules) so that it
// can neither block nor cost unbounded memory:
// - it is opened without waiting (O_NONBLOCK: a FIFO returns at once instead of waiting
//   for a writer), then must be a regular file: a FIFO, a device such as /dev/zero, a
//   socket or a folder is refused with "not a regular file";
// - its size is checked before a byte is read, and the reading stops one byte past the
//   limit whatever the size said, so a file that grows meanwhile is refused too.
// Windows has no FIFOs among plain paths; there the file is opened as usual and the same
// checks apply.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace gd {

struct LimitedFile {
  enum class Outcome { kRead, kMissing, kFailed };
  Outcome outcome = Outcome::kMissing;
  std::string bytes;  // kRead
  std::string error;  // kFailed: why, e.g. "not a regular file" or "larger than 4 MiB"
};

enum class StopPolling { kNo, kYes };

// kMissing only when nothing is there (or a path component is not a folder); every other
// failure is kFailed. With StopPolling::kYes the stop flag is polled between reads
// (StopRequested).
LimitedFile ReadLimitedFile(const std::filesystem::path& path, std::size_t limit,
                            StopPolling poll = StopPolling::kNo);

// The same for `folder`/`relative`, where `relative` (no "..", no root) names a file that
// was found to lie inside `folder` with no link on the way: each of its parts is opened
// from the one before without following a link, so a part swapped for a link since it was
// checked fails ("a link where a file or folder was") instead of leading out. On Windows
// the path is opened as usual.
LimitedFile ReadLimitedFileBeneath(const std::filesystem::path& folder,
                                   const std::filesystem::path& relative, std::size_t limit,
                                   StopPolling poll = StopPolling::kNo);

// "64 MiB", "4 MiB", "1536 KiB", "100 bytes": a limit as people read it.
std::string SizeText(std::size_t bytes);

}  // namespace gd
