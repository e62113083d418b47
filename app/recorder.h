// The recorder (glimmerdrift --record FILE): the saver's own window object, scene, state
// machines and renderer, drawn without a window into a framebuffer (platform/offscreen.h)
// while its clock moves exactly 1/fps a frame, so a clip is the same and as smooth on a
// slow machine as on a fast one, and the same seed gives the same clip. The frames go to
// a WebP, a PNG or a folder of PNGs (app/frame_writer.h).
//
// A progress line (frames done, time taken, time left) goes to stderr when it is a
// terminal; one line on stdout says what was written. Ctrl+C or a termination signal ends
// it with nothing written.
#pragma once

#include <cstdint>
#include <functional>

#include "app/run_options.h"

namespace gd {

class TForm1;

inline constexpr double kDefaultRecordSeconds = 10;
inline constexpr FrameSize kDefaultRecordSize{1280, 720};
inline constexpr int kDefaultRecordFps = 30;

// Exit statuses.
inline constexpr int kRecordWritten = 0;
inline constexpr int kRecordNotWritten = 1;
inline constexpr int kRecordBadOptions = 2;
inline constexpr int kRecordNoOpenGl = 3;
inline constexpr int kRecordInterrupted = 130;

// Records as `options` say (options.record is set). `prepare` fixes the form for a
// repeatable run before it is created (the first molecule, a fixed look).
int Record(const RunOptions& options, std::uint64_t seed,
           const std::function<void(TForm1&)>& prepare);

}  // namespace gd
