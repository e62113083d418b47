// Where a recording goes: the format its name asks for, and a writer that keeps every byte
// in a temporary file (or folder) beside the target until the last frame is in, then puts
// it in place with a rename. A recording that stops early leaves nothing behind.
//
//   name.webp   an animated WebP (where the build has libwebp: the Linux one)
//   name.png    the last frame
//   name/       numbered PNGs in a folder (also an existing folder, or a name without an
//               extension); the frames of an earlier recording there (frame-*.png) all
//               give way to the new ones, or, when one cannot, none of them does
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace gd {

enum class ClipFormat { kWebp, kPng, kPngFolder };

// Whether this build writes animated WebP.
bool CanWriteWebp();

// The format `name` asks for; nothing, with `error` naming the formats there are, when it
// asks for none this build writes.
std::optional<ClipFormat> FormatForName(const std::string& name, std::string& error);

inline constexpr int kDefaultWebpQuality = 80;

struct ClipShape {
  int width = 0, height = 0;
  int fps = 30;
  int frames = 1;
  int quality = kDefaultWebpQuality;  // of a WebP: 0 smallest to 100 best
};

class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  // Frame `index` (0 first) as RGB, top row first. False, with the reason, when it could
  // not be kept.
  virtual bool Add(int index, std::span<const std::uint8_t> rgb, std::string& error) = 0;
  // After the last frame: puts the result where it was asked for.
  virtual bool Commit(std::string& error) = 0;
  // What was written, for the user: "clip.webp" or "frames/ (300 PNGs)".
  virtual std::string Written() const = 0;
};

// Makes the temporary file or folder at once, so a target that cannot be written is known
// before any frame is drawn. Nothing, with the reason, when it cannot.
std::unique_ptr<FrameWriter> OpenFrameWriter(const std::string& name, ClipFormat format,
                                             const ClipShape& clip, std::string& error);

}  // namespace gd
