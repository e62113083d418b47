// Drawing without a window on screen, for the recorder: a legacy OpenGL context whose frames
// go into a framebuffer object of a fixed size and are read back as pixels.
//
// Linux: an EGL context on Mesa's surfaceless platform (no display needed); where that is
// missing, a GLX context of an X window that is never mapped. Windows: a WGL context of a
// window that is never shown. Both draw into the framebuffer object, so no pixel depends on
// a window being visible.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace gd {

class OffscreenGl {
 public:
  virtual ~OffscreenGl() = default;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Makes the context current with the framebuffer object bound for drawing.
  virtual void MakeCurrent() = 0;
  // How it draws, for the user: "EGL surfaceless, llvmpipe (LLVM 15.0.6, 256 bits)".
  virtual std::string Description() = 0;
  // The last frame as RGB, 3 bytes a pixel, top row first; `rgb` holds Width*Height*3.
  void ReadRgb(std::span<std::uint8_t> rgb);

 protected:
  OffscreenGl(int width, int height) : width_(width), height_(height) {}

 private:
  int width_, height_;
};

// Nothing, with the reason in `error`, when no context could be made.
std::unique_ptr<OffscreenGl> CreateOffscreenGl(int width, int height, std::string& error);

// A run from a command line, as the recorder is. While it lives, Ctrl+C and the termination
// signals set the stop flag (platform/stop_flag.h) instead of ending the process at once;
// on Windows a program started from a console writes its stdout and stderr there.
class CommandLineRun {
 public:
  CommandLineRun();
  ~CommandLineRun();
  CommandLineRun(const CommandLineRun&) = delete;
  CommandLineRun& operator=(const CommandLineRun&) = delete;
  // Whether stderr is a terminal (a progress line may be rewritten there).
  bool StderrIsTerminal() const;

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace gd
