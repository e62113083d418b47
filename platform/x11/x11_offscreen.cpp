// The recorder's context on Linux: EGL on Mesa's surfaceless platform first (no display at
// all), then GLX with an X window that is never mapped. Either draws into a framebuffer
// object.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/gl_framebuffer.h"
#include "platform/offscreen.h"
#include "platform/posix/termination_signals.h"
#include "platform/x11/x11_error_trap.h"

namespace gd {
namespace {

// glGetString gives null when no context is current, so callers make theirs current first.
std::string RendererOfCurrentContext() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name != nullptr ? name : "unknown renderer";
}

// [SECTION] EGL, surfaceless

GlFramebuffer::Proc LoadEgl(const char* name) {
  return eglGetProcAddress(name);
}

// Owns an EGL display, a context without surfaces and the framebuffer object that takes the
// drawing. Open has to succeed before the other methods are used; when it fails partway, the
// destructor goes by the handles still at their null values and releases just what was made.
class EglOffscreen final : public OffscreenGl {
 public:
  EglOffscreen(int width, int height) : OffscreenGl(width, height) {}
  ~EglOffscreen() override {
    if (context_ != EGL_NO_CONTEXT) {
      // The framebuffer's GL objects belong to the context, so it must be current for Release; it
      // is then unbound, because EGL puts off destroying a context that is still current.
      MakeCurrent();
      framebuffer_.Release();
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
    }
    if (display_ != EGL_NO_DISPLAY) eglTerminate(display_);
  }

  bool Open(std::string& error) {
    // Without a display the query lists the client extensions; it gives null where EGL does not
    // support asking that way.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (client == nullptr || std::strstr(client, "EGL_MESA_platform_surfaceless") == nullptr) {
      error = "not offered";
      return false;
    }
    // An extension's entry point need not be exported by the library, so it is looked up at run
    // time.
    const auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    display_ = get_display != nullptr
                   ? get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                   : EGL_NO_DISPLAY;
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
      // Keeps the destructor from terminating a display that was not initialized.
      display_ = EGL_NO_DISPLAY;
      error = "does not start";
      return false;
    }
    // EGL creates OpenGL ES contexts unless desktop OpenGL is bound first, so the order matters.
    if (!eglBindAPI(EGL_OPENGL_API) || !CreateContext()) {
      error = "no desktop OpenGL context";
      return false;
    }
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      error = "cannot make its context current";
      return false;
    }
    return framebuffer_.Create(Width(), Height(), LoadEgl, error);
  }

  void MakeCurrent() override {
    if (eglGetCurrentContext() != context_)
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    framebuffer_.Bind();
  }

  std::string Description() override {
    MakeCurrent();
    return "EGL surfaceless, " + RendererOfCurrentContext();
  }

 private:
  // A legacy (compatibility) context: no version asked for.
  bool CreateContext() {
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display_, attributes, &config, 1, &count) || count < 1)
      config = nullptr;  // EGL_KHR_no_config_context
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    return context_ != EGL_NO_CONTEXT;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GlFramebuffer framebuffer_;
};

// [SECTION] GLX, an unmapped window

GlFramebuffer::Proc LoadGlx(const char* name) {
  return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

// Does the same through an X connection of its own: GLX is given a drawable to make the context
// current, so a 1 by 1 window serves as one while the picture goes to the framebuffer object at
// full size.
class GlxOffscreen final : public OffscreenGl {
 public:
  GlxOffscreen(int width, int height) : OffscreenGl(width, height) {}
  ~GlxOffscreen() override {
    if (display_ == nullptr) return;
    if (context_ != nullptr) {
      MakeCurrent();
      framebuffer_.Release();
      glXMakeCurrent(display_, 0, nullptr);
      glXDestroyContext(display_, context_);
    }
    if (window_ != 0) XDestroyWindow(display_, window_);
    if (colormap_ != 0) XFreeColormap(display_, colormap_);
    // Last, since the calls above need the connection.
    XCloseDisplay(display_);
  }

  bool Open(std::string& error) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
      error = std::getenv("DISPLAY") != nullptr ? "cannot open the X display" : "no DISPLAY";
      return false;
    }
    // Xlib's default handler ends the process on an X error, so another is installed before the
    // requests that may fail.
    x11::InstallErrorHandler();
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, None};
    XVisualInfo* visual = glXChooseVisual(display_, DefaultScreen(display_), attributes);
    if (visual == nullptr) {
      error = "the X display has no OpenGL visual";
      return false;
    }
    const ::Window root = RootWindow(display_, visual->screen);
    XSetWindowAttributes wa{};
    // The window's visual may differ from the root's, and X refuses a window whose colormap
    // belongs to another visual.
    wa.colormap = colormap_ = XCreateColormap(display_, root, visual->visual, AllocNone);
    x11::ErrorTrap trap(display_);
    window_ = XCreateWindow(display_, root, 0, 0, 1, 1, 0, visual->depth, InputOutput,
                            visual->visual, CWColormap, &wa);
    context_ = glXCreateContext(display_, visual, nullptr, True);
    if (context_ == nullptr) context_ = glXCreateContext(display_, visual, nullptr, False);
    XFree(visual);
    // The server reports a refused window later, as an X error and not in XCreateWindow's return
    // value, so the trap is asked as well.
    if (trap.Failed() || context_ == nullptr || !glXMakeCurrent(display_, window_, context_)) {
      error = "the X display gives no OpenGL context";
      return false;
    }
    return framebuffer_.Create(Width(), Height(), LoadGlx, error);
  }

  void MakeCurrent() override {
    if (glXGetCurrentContext() != context_) glXMakeCurrent(display_, window_, context_);
    framebuffer_.Bind();
  }

  std::string Description() override {
    MakeCurrent();
    return "GLX, an unmapped window, " + RendererOfCurrentContext();
  }

 private:
  Display* display_ = nullptr;
  ::Window window_ = 0;
  Colormap colormap_ = 0;
  GLXContext context_ = nullptr;
  GlFramebuffer framebuffer_;
};

}  // namespace

// Each attempt lives only as long as its if statement, so a failed EGL object is destroyed before
// GLX is tried. `error` is written only when both fail, and then holds both reasons.
std::unique_ptr<OffscreenGl> CreateOffscreenGl(int width, int height, std::string& error) {
  std::string egl_error, glx_error;
  if (auto egl = std::make_unique<EglOffscreen>(width, height); egl->Open(egl_error)) return egl;
  if (auto glx = std::make_unique<GlxOffscreen>(width, height); glx->Open(glx_error)) return glx;
  error = "no OpenGL context without a window (EGL surfaceless: " + egl_error + "; GLX: " +
          glx_error + ")";
  return nullptr;
}

// [SECTION] A command-line run

struct CommandLineRun::Native {
  posix::TerminationSignals signals;
};

// Defined here, where Native is complete, as the unique_ptr needs that to create and delete the
// object. The signals object lives as long as the run.
CommandLineRun::CommandLineRun() : native_(std::make_unique<Native>()) {}
CommandLineRun::~CommandLineRun() = default;

bool CommandLineRun::StderrIsTerminal() const {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace gd
