/*
 * Connects EGL to a Wayland display, picks one framebuffer config and makes OpenGL contexts from
 * it. Open must succeed first, because the config search and the context creation both use the
 * display and config it stores. Failures come back as a false or empty result with a readable
 * reason, built from EGL's error code where a call failed. Close undoes Open and also runs from
 * the destructor.
 */
#include "platform/wayland/wayland_egl.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/log.h"

namespace gd::wayland {

std::string EglErrorName(EGLint code) {
  switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: break;
  }
  // A code without a name above is shown as at least four hex digits, so 0x3100 gives "EGL error
  // 0x3100".
  char text[32];
  std::snprintf(text, sizeof text, "EGL error 0x%04x", static_cast<unsigned>(code));
  return text;
}

EglDisplay::~EglDisplay() {
  Close();
}

void EglDisplay::Close() {
  // Makes a second Close harmless, such as the destructor's after an explicit one.
  if (display_ == EGL_NO_DISPLAY) return;
  // EGL puts off destroying a context that is still current, so the calling thread lets go of its
  // own before the display is terminated.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(display_);
  display_ = EGL_NO_DISPLAY;
}

bool EglDisplay::Open(wl_display* display, std::string& error) {
  if (display_ != EGL_NO_DISPLAY) return true;
  // An extension function has to be looked up at run time. It names the platform outright, while
  // the eglGetDisplay fallback leaves EGL to work out what kind of display the pointer is.
  const auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay egl = get_platform_display != nullptr
                       ? get_platform_display(EGL_PLATFORM_WAYLAND_KHR, display, nullptr)
                       : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) {
    error = "EGL cannot use the Wayland display (" + EglErrorName(eglGetError()) + ")";
    return false;
  }
  // Stored only once eglInitialize has succeeded, so after a failure above IsOpen() stays false
  // and the next Open tries again.
  display_ = egl;
  // EGL starts each thread with OpenGL ES as its current API, and eglCreateContext follows that
  // setting; without this call the contexts would be ES ones.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL offers no desktop OpenGL (" + EglErrorName(eglGetError()) + ")";
    return false;
  }
  return ChooseConfig(error);
}

EGLint EglDisplay::Size(EGLConfig config, EGLint attribute) const {
  EGLint value = 0;
  eglGetConfigAttrib(display_, config, attribute, &value);
  return value;
}

bool EglDisplay::ChooseConfig(std::string& error) {
  // The depth size is a minimum, so 16 is tried only when no config has 24 bits or more.
  for (const EGLint depth : {24, 16}) {
    // clang-format off
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                             EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE, 1, EGL_GREEN_SIZE, 1, EGL_BLUE_SIZE, 1,
                             EGL_DEPTH_SIZE, depth, EGL_NONE};
    // clang-format on
    EGLint count = 0;
    // With no array to fill, this call only counts the matches; the second one fetches them and
    // updates the count, to which the vector is then cut.
    if (!eglChooseConfig(display_, wanted, nullptr, 0, &count) || count <= 0) continue;
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglChooseConfig(display_, wanted, configs.data(), count, &count);
    configs.resize(static_cast<std::size_t>(count));
    // 8 bits a channel without alpha: an alpha channel would let the desktop show through
    // wherever the renderer leaves alpha below 1, and the deeper configs sorted first (10
    // bits a channel) are not shown by every compositor.
    config_ = configs.front();
    // The colour sizes requested above are minimums too, so the exact 8-8-8-0 layout has to be
    // looked for by hand. If no config has it, the first one in EGL's order stays.
    for (EGLConfig config : configs) {
      if (Size(config, EGL_RED_SIZE) == 8 && Size(config, EGL_GREEN_SIZE) == 8 &&
          Size(config, EGL_BLUE_SIZE) == 8 && Size(config, EGL_ALPHA_SIZE) == 0) {
        config_ = config;
        break;
      }
    }
    log::Line("wayland: EGL config R" + std::to_string(Size(config_, EGL_RED_SIZE)) + "G" +
              std::to_string(Size(config_, EGL_GREEN_SIZE)) + "B" +
              std::to_string(Size(config_, EGL_BLUE_SIZE)) + "A" +
              std::to_string(Size(config_, EGL_ALPHA_SIZE)) + " depth " +
              std::to_string(Size(config_, EGL_DEPTH_SIZE)) + " of " + std::to_string(count));
    return true;
  }
  error = "no double-buffered RGB OpenGL config with a depth buffer";
  return false;
}

EGLContext EglDisplay::CreateContext(std::string& error) const {
  const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  // Passing EGL_NO_CONTEXT as the share context keeps each context's textures and display lists
  // its own.
  EGLContext context = eglCreateContext(display_, config_, EGL_NO_CONTEXT, compatibility);
  // EGL before 1.5 without EGL_KHR_create_context knows no profile: its contexts are
  // compatibility ones anyway.
  if (context == EGL_NO_CONTEXT)
    context = eglCreateContext(display_, config_, EGL_NO_CONTEXT, nullptr);
  // The error code reported here is that of the second, plain attempt.
  if (context == EGL_NO_CONTEXT)
    error = "cannot create an OpenGL context (" + EglErrorName(eglGetError()) + ")";
  return context;
}

}  // namespace gd::wayland
