// The recorder's context on Windows: WGL on a window that is never shown, drawing into a
// framebuffer object.
#include <GL/gl.h>  // brings <windows.h> itself
#include <io.h>

#include <cstdio>

#include "platform/gl_framebuffer.h"
#include "platform/offscreen.h"
#include "platform/stop_flag.h"

namespace gd {
namespace {

// Gives a command-line run an OpenGL context with no visible window, and a console to report to
// and be stopped from. CreateOffscreenGl builds the object and opens it in a fixed order: window
// class, window, device context, pixel format, GL context, framebuffer, each step needing the one
// before. Separately, a CommandLineRun object turns console events into stop requests for as long
// as it lives.
constexpr char kOffscreenClass[] = "GlimmerdriftOffscreen";

// wglGetProcAddress finds functions only while a GL context is current, so this is of use only
// after wglMakeCurrent has succeeded.
GlFramebuffer::Proc LoadWgl(const char* name) {
  return reinterpret_cast<GlFramebuffer::Proc>(wglGetProcAddress(name));
}

std::string WithError(const char* what) {
  return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

class WglOffscreen final : public OffscreenGl {
 public:
  WglOffscreen(int width, int height) : OffscreenGl(width, height) {}
  ~WglOffscreen() override {
    // Teardown runs in reverse: the framebuffer's GL objects need their context current, and the
    // context goes before its device context and window. The null checks let this also clean up
    // after an Open that stopped halfway.
    if (context_ != nullptr) {
      MakeCurrent();
      framebuffer_.Release();
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(context_);
    }
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
    if (window_ != nullptr) DestroyWindow(window_);
  }

  bool Open(std::string& error) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kOffscreenClass;
    // The class stays registered after the first object is gone, so a later Open in the same
    // process finds it there and goes on.
    if (RegisterClassExA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      error = WithError("cannot register a window class");
      return false;
    }
    window_ = CreateWindowExA(0, kOffscreenClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    dc_ = window_ != nullptr ? GetDC(window_) : nullptr;
    if (dc_ == nullptr) {
      error = WithError("cannot create a hidden window");
      return false;
    }
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc_, &pfd);
    if (format == 0 || !SetPixelFormat(dc_, format, &pfd)) {
      error = WithError("no OpenGL pixel format");
      return false;
    }
    context_ = wglCreateContext(dc_);
    if (context_ == nullptr || !wglMakeCurrent(dc_, context_)) {
      error = WithError("cannot create an OpenGL context");
      return false;
    }
    return framebuffer_.Create(Width(), Height(), LoadWgl, error);
  }

  void MakeCurrent() override {
    // The switch of context is skipped when it is already current, but the framebuffer is bound
    // each time, since other code may have bound another one in the same context.
    if (wglGetCurrentContext() != context_) wglMakeCurrent(dc_, context_);
    framebuffer_.Bind();
  }

  std::string Description() override {
    MakeCurrent();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string("WGL, a hidden window, ") + (name != nullptr ? name : "unknown renderer");
  }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
  GlFramebuffer framebuffer_;
};

BOOL WINAPI OnConsoleControl(DWORD event) {
  // Windows calls this on a thread of its own, beside the main one. TRUE keeps the default handler
  // from ending the process at once on Ctrl+C or Ctrl+Break; other events are passed on with
  // FALSE.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  RequestStop();
  return TRUE;
}

bool HasStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

std::unique_ptr<OffscreenGl> CreateOffscreenGl(int width, int height, std::string& error) {
  auto wgl = std::make_unique<WglOffscreen>(width, height);
  // On failure the half-opened object is destroyed on return, and the caller gets null with the
  // failed step named in the error.
  if (wgl->Open(error)) return wgl;
  error = "no OpenGL context without a window: " + error;
  return nullptr;
}

struct CommandLineRun::Native {};

// A program built for the windowing subsystem starts without standard handles; started
// from a console, it writes there.
CommandLineRun::CommandLineRun() {
  // An error handle that already exists, such as one redirected to a file, is left alone;
  // AttachConsole fails if the parent has no console.
  if (!HasStandardHandle(STD_ERROR_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stderr);
    if (!HasStandardHandle(STD_OUTPUT_HANDLE)) std::freopen("CONOUT$", "w", stdout);
  }
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

CommandLineRun::~CommandLineRun() {
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool CommandLineRun::StderrIsTerminal() const {
  return _isatty(_fileno(stderr)) != 0;
}

}  // namespace gd
