// Any command line and XSCREENSAVER_WINDOW value: a decision (help, an error with a
// message, or a mode that exists), never a crash. Help wins over an error. The input is split at
// NUL bytes; the first piece is the variable ("\x01" alone: not set), the others the arguments.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back().push_back(static_cast<char>(data[i]));
  }
  const std::string variable = pieces.front();
  const std::vector<std::string> args(pieces.begin() + 1, pieces.end());
  const gd::Command command =
      gd::ParseCommand(args, variable == "\x01" ? nullptr : variable.c_str());
  const auto mode = static_cast<int>(command.decision.mode);
  if (mode < static_cast<int>(gd::SaverMode::kConfigure) ||
      mode > static_cast<int>(gd::SaverMode::kHosted))
    std::abort();
  if (command.decision.full_screen_host && command.decision.mode != gd::SaverMode::kHosted)
    std::abort();
  // A recording's numbers are within their bounds.
  const gd::RunOptions& o = command.options;
  if (o.record_size && (o.record_size->width < 16 || o.record_size->width > 4096 ||
                        o.record_size->height < 16 || o.record_size->height > 4096))
    std::abort();
  // A preview that goes ahead draws into a window, never into window 0.
  if (command.error.empty() && !command.help && command.decision.mode == gd::SaverMode::kPreview &&
      command.decision.handle == 0)
    std::abort();
  if ((o.record_seconds && !(*o.record_seconds > 0 && *o.record_seconds <= 3600)) ||
      (o.record_start && !(*o.record_start >= 0 && *o.record_start <= 3600)) ||
      (o.record_fps && (*o.record_fps < 1 || *o.record_fps > 240)) ||
      (o.record_quality && (*o.record_quality < 0 || *o.record_quality > 100)))
    std::abort();
  return 0;
}
