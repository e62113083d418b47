/*
 * Opens an X window with a GL context and copies rendered pixels into memory. The constructor goes
 * from display to visual, colormap, window and context, as later steps use earlier ones, and
 * leaves the context current. ReadBack reads from whichever context is current, so with several
 * windows MakeCurrent must come before drawing and reading.
 */
#include "glx_window.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace gd::test {

struct GlxWindow::Native {
  Display* display = nullptr;
  ::Window window = 0;
  Colormap colormap = 0;
  GLXContext context = nullptr;
};

GlxWindow::GlxWindow(int width, int height)
    : width_(width), height_(height), native_(std::make_unique<Native>()) {
  Native& n = *native_;
  // A server that has just lost its last client resets and refuses for a moment.
  for (int attempt = 0; attempt < 50 && !n.display; ++attempt) {
    // No wait before the first try, so 50 tries sleep at most 4.9 s in all.
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    n.display = XOpenDisplay(nullptr);
  }
  if (!n.display) throw std::runtime_error("no X display (is DISPLAY set to an Xvfb?)");
  int attributes[] = {
      GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
      8,        GLX_DEPTH_SIZE,   16,           None};
  XVisualInfo* visual = glXChooseVisual(n.display, DefaultScreen(n.display), attributes);
  if (!visual) throw std::runtime_error("no double-buffered RGB visual with depth");
  const ::Window root = RootWindow(n.display, visual->screen);
  XSetWindowAttributes wa{};
  // The window needs a colormap made for its own visual, which may differ from the root's.
  wa.colormap = n.colormap = XCreateColormap(n.display, root, visual->visual, AllocNone);
  n.window = XCreateWindow(n.display, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                           visual->visual, CWColormap, &wa);
  XMapWindow(n.display, n.window);
  n.context = glXCreateContext(n.display, visual, nullptr, True);
  XFree(visual);
  if (!n.context || !glXMakeCurrent(n.display, n.window, n.context))
    throw std::runtime_error("cannot make a GL context current");
}

void GlxWindow::MakeCurrent() {
  Native& n = *native_;
  glXMakeCurrent(n.display, n.window, n.context);
}

GlxWindow::~GlxWindow() {
  Native& n = *native_;
  // Released first, because GLX puts off destroying a context that is still current.
  glXMakeCurrent(n.display, None, nullptr);
  if (n.context) glXDestroyContext(n.display, n.context);
  XDestroyWindow(n.display, n.window);
  XFreeColormap(n.display, n.colormap);
  XCloseDisplay(n.display);
}

void GlxWindow::ReadBack() {
  pixels_.resize(static_cast<std::size_t>(width_) * height_ * 3);
  glReadBuffer(GL_BACK);
  // The default alignment of 4 would pad rows: 5 pixels are 15 bytes but would take 16, which
  // breaks the indexing in At and overruns the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
}

}  // namespace gd::test
