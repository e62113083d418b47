// Settings the command line gives for one run. They lie over what the main window read
// from the settings store in FormCreate and are never written back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "settings/settings_store.h"

namespace gd {

struct FrameSize {
  int width = 0, height = 0;
  bool operator==(const FrameSize&) const = default;
};

struct RunOptions {
  std::optional<bool> show_fps;                                // -fps
  std::optional<decltype(TSaverSettings::ShowRes)> molecules;  // -molecules a,b,c
  std::optional<std::uint32_t> max_frame_rate;                 // -max-fps N
  std::optional<std::string> molecule_files;                   // -molecule-files <path>
  // Not settings: the seed of the random draws (else GLIMMERDRIFT_SEED, else the clock),
  // and a recording instead of a window (app/recorder.h).
  std::optional<std::uint64_t> seed;     // -seed N
  std::optional<std::string> record;     // --record FILE
  std::optional<double> record_seconds;  // --seconds N
  std::optional<double> record_start;    // --start S
  std::optional<FrameSize> record_size;  // --size WxH
  std::optional<int> record_fps;         // --fps N (a number after --fps)
  std::optional<int> record_quality;     // --quality Q
  std::optional<Backend> backend;        // -backend x11|wayland
};

// Puts the options that stand for stored settings over `settings`.
inline void ApplyRunOptions(const RunOptions& options, TSaverSettings& settings) {
  if (options.show_fps) settings.ShowFPS = *options.show_fps ? 1 : 0;
  if (options.molecules) settings.ShowRes = *options.molecules;
  if (options.max_frame_rate) settings.MaxFrameRate = *options.max_frame_rate;
}

}  // namespace gd
