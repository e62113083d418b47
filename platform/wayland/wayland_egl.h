// EGL on the Wayland connection: one EGL display for the platform, opened when the first
// window is made, and one desktop OpenGL context per window, as GLX gives each X11 window
// its own. The context is a compatibility one (eglBindAPI(EGL_OPENGL_API)), so the
// fixed-function renderer runs unchanged; the config is double-buffered RGB, 8 bits a
// channel without alpha (the compositor then takes the surfaces as opaque), with a 24-bit
// depth buffer, or 16.
#pragma once

#include <EGL/egl.h>

#include <string>

struct wl_display;

namespace gd::wayland {

class EglDisplay {
 public:
  EglDisplay() = default;
  ~EglDisplay();
  EglDisplay(const EglDisplay&) = delete;
  EglDisplay& operator=(const EglDisplay&) = delete;

  // Initialises EGL once; false with the reason in `error`.
  bool Open(wl_display* display, std::string& error);
  bool IsOpen() const { return display_ != EGL_NO_DISPLAY; }
  // Lets go of EGL, before the Wayland connection closes.
  void Close();

  EGLDisplay display() const { return display_; }
  EGLConfig config() const { return config_; }
  // A new context of the config; EGL_NO_CONTEXT with the reason in `error`.
  EGLContext CreateContext(std::string& error) const;

 private:
  bool ChooseConfig(std::string& error);
  EGLint Size(EGLConfig config, EGLint attribute) const;

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLConfig config_ = nullptr;
};

// "EGL_BAD_ALLOC" and the like for eglGetError's code.
std::string EglErrorName(EGLint code);

}  // namespace gd::wayland
