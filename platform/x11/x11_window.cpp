/*
 * Runs one OpenGL window on X, from choosing a visual to giving everything back to the server.
 * Create builds the window and its GLX context and registers it with the platform; Show maps it
 * and sends the first OnResize. After that, HandleEvent and HandleHostEvent turn X events into
 * size, paint and close handling. Closing has two steps: an event asks for it through Close, and
 * DeliverClose later tells the owner and ends the loop. A null display_ means the resources are
 * released, and window_gone_ or host_gone_ that the server has already destroyed that window, so X
 * requests for it are skipped.
 */
#include "platform/x11/x11_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>

#include "platform/log.h"
#include "platform/posix/fd_wait.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_platform.h"

namespace gd::x11 {
namespace {

// The longest Show waits for the window to be mapped; after that it carries on regardless.
constexpr double kMapTimeoutSeconds = 2.0;
// GrabKeyboard sleeps after each failed try, so it blocks for up to 20 * 50 ms = 1 second.
constexpr int kGrabTries = 20;
constexpr int kGrabRetryMs = 50;

// RGBA, double-buffered, with a depth buffer of 24 bits, or 16 where 24 is not offered.
XVisualInfo* ChooseVisual(Display* display, int screen) {
  // The sizes are minimums, not exact values, and GLX prefers the deepest buffer that meets them.
  // The second pass matters only where nothing reaches 24.
  for (int depth : {24, 16}) {
    // clang-format off
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER,
                        GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1,
                        GLX_DEPTH_SIZE, depth, None};
    // clang-format on
    if (XVisualInfo* visual = glXChooseVisual(display, screen, attributes)) return visual;
  }
  return nullptr;
}

// The server sends only what is selected here. StructureNotifyMask brings the MapNotify that
// WaitForMap waits for, and the ConfigureNotify and DestroyNotify that HandleEvent acts on.
// VisibilityChangeMask feeds Covered, which concerns only a full-screen window that watches input.
// A child never asks for keys or the pointer, whatever watch_input says.
long EventMaskFor(WindowKind kind, bool watch_input) {
  const long common = StructureNotifyMask | ExposureMask;
  if (kind == WindowKind::kChild || !watch_input) return common;
  const long covering = kind == WindowKind::kFullScreen ? VisibilityChangeMask : 0;
  return common | covering | KeyPressMask | ButtonPressMask | PointerMotionMask;
}

::Window CreateXWindow(Display* display, ::Window parent, const XVisualInfo& visual,
                       Colormap colormap, WindowKind kind, bool watch_input, int x, int y,
                       int width, int height) {
  XSetWindowAttributes attributes{};
  // Colormap and border pixel must both be given: the GLX visual may differ from the parent's, and
  // the defaults copied from the parent would then make XCreateWindow fail with BadMatch.
  attributes.colormap = colormap;
  attributes.border_pixel = 0;
  attributes.background_pixel = 0;
  attributes.event_mask = EventMaskFor(kind, watch_input);
  // Override-redirect keeps the window manager from placing or framing the full-screen window. It
  // also means that no manager hands it the keyboard, so Show grabs it.
  attributes.override_redirect = kind == WindowKind::kFullScreen ? True : False;
  return XCreateWindow(display, parent, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height), 0, visual.depth, InputOutput, visual.visual,
                       CWColormap | CWBorderPixel | CWBackPixel | CWEventMask | CWOverrideRedirect,
                       &attributes);
}

// Direct rendering where the server allows it, indirect otherwise.
GLXContext CreateContext(Display* display, XVisualInfo* visual) {
  GLXContext context = glXCreateContext(display, visual, nullptr, True);
  return context != nullptr ? context : glXCreateContext(display, visual, nullptr, False);
}

}  // namespace

X11Window::X11Window(X11Platform& platform, const WindowOptions& options, WindowEvents& events)
    : platform_(&platform),
      display_(platform.display()),
      events_(events),
      options_(options),
      kind_(options.kind) {}

std::unique_ptr<X11Window> X11Window::Create(X11Platform& platform, const WindowOptions& options,
                                             WindowEvents& events, std::string& error) {
  std::unique_ptr<X11Window> window(new X11Window(platform, options, events));
  // When Build fails, the destructor releases whatever was made up to that point. Registration
  // waits for success, so the platform never holds a half-built window.
  if (!window->Build(error)) return nullptr;
  platform.Register(window.get());
  // The platform's cursor may already be hidden everywhere before this window exists.
  window->ApplyCursor();
  return window;
}

// Takes the size and screen from the host, so that the child fills it and uses a visual of the
// host's own screen rather than the default one. The host may vanish at any moment, hence the
// error trap.
bool X11Window::FindHost(std::string& error, int& screen) {
  XWindowAttributes attributes{};
  ErrorTrap trap(display_);
  const Status ok = XGetWindowAttributes(display_, options_.parent, &attributes);
  if (trap.Failed() || ok == 0) {
    error = "window " + std::to_string(options_.parent) + " does not exist";
    return false;
  }
  host_ = options_.parent;
  screen = XScreenNumberOfScreen(attributes.screen);
  width_ = attributes.width;
  height_ = attributes.height;
  // Selecting the host's structure events is what supplies HandleHostEvent. The host can disappear
  // between the query above and this request, so the trap is checked again.
  if (options_.follow_host) XSelectInput(display_, host_, StructureNotifyMask);
  if (trap.Failed()) {
    error = "window " + std::to_string(options_.parent) + " does not exist";
    return false;
  }
  return true;
}

bool X11Window::Build(std::string& error) {
  int screen = DefaultScreen(display_);
  if (kind_ == WindowKind::kChild && !FindHost(error, screen)) return false;
  if (kind_ == WindowKind::kNormal || kind_ == WindowKind::kDialog) {
    // X refuses a window of zero width or height, so a missing size becomes 1.
    width_ = options_.width > 0 ? options_.width : 1;
    height_ = options_.height > 0 ? options_.height : 1;
  } else if (kind_ == WindowKind::kFullScreen && options_.monitor.width > 0) {
    x_ = options_.monitor.x;
    y_ = options_.monitor.y;
    width_ = options_.monitor.width;
    height_ = options_.monitor.height;
  } else if (kind_ == WindowKind::kFullScreen) {
    // Without a monitor in the options, the window covers the whole X screen, which may span
    // several monitors.
    width_ = DisplayWidth(display_, screen);
    height_ = DisplayHeight(display_, screen);
  }
  int glx_error = 0, glx_event = 0;
  if (!glXQueryExtension(display_, &glx_error, &glx_event)) {
    error = "the X server has no OpenGL (GLX)";
    return false;
  }
  // Colormap, window and context are all made from this one visual; GLX cannot bind a context to a
  // window whose visual does not match.
  XVisualInfo* visual = ChooseVisual(display_, screen);
  if (visual == nullptr) {
    error = "no double-buffered RGBA OpenGL visual with a depth buffer";
    return false;
  }
  const ::Window root = RootWindow(display_, screen);
  colormap_ = XCreateColormap(display_, root, visual->visual, AllocNone);
  // One trap covers both the window and the context, so an X error in either ends up as a false
  // return.
  ErrorTrap trap(display_);
  if (kind_ == WindowKind::kDialog) {
    // Centred on the primary monitor, not across the seam of two.
    const Monitor primary = QueryMonitors(display_).front();
    // For example, a 400 pixel wide dialog on a primary monitor at x 1920, 1920 wide, goes to 1920
    // + (1920 - 400) / 2 = 2680.
    x_ = primary.x + (primary.width - width_) / 2;
    y_ = primary.y + (primary.height - height_) / 2;
  }
  window_ = CreateXWindow(display_, kind_ == WindowKind::kChild ? host_ : root, *visual, colormap_,
                          kind_, options_.watch_input, x_, y_, width_, height_);
  context_ = CreateContext(display_, visual);
  // Freed before the check, so that the failing path does not leak it.
  XFree(visual);
  if (trap.Failed() || context_ == nullptr) {
    error = context_ == nullptr ? "cannot create an OpenGL context" : "cannot create the window";
    // A host that died during the build is the more useful explanation, so it replaces the general
    // message.
    if (kind_ == WindowKind::kChild && !platform_->IsWindow(host_))
      error = "window " + std::to_string(host_) + " does not exist";
    return false;
  }
  // Window managers read these properties when the window is mapped, so they have to be in place
  // before Show.
  SetWindowManagerHints();
  return true;
}

void X11Window::SetWindowManagerHints() {
  XStoreName(display_, window_, options_.title.c_str());
  XClassHint class_hint{const_cast<char*>("glimmerdrift"), const_cast<char*>("Glimmerdrift")};
  XSetClassHint(display_, window_, &class_hint);
  if (kind_ == WindowKind::kNormal) {
    // With WM_DELETE_WINDOW announced, the manager's close command arrives as a ClientMessage,
    // which HandleEvent turns into Close. Without it, a manager would typically cut the connection
    // to the server.
    Atom protocols[] = {platform_->WmDeleteWindow()};
    XSetWMProtocols(display_, window_, protocols, 1);
    XSizeHints size{};
    size.flags = PSize;
    size.width = width_;
    size.height = height_;
    XSetWMNormalHints(display_, window_, &size);
  } else if (kind_ == WindowKind::kDialog) {
    SetDialogHints();
  } else if (kind_ == WindowKind::kFullScreen) {
    // Read by window managers that ignore override-redirect windows' wishes only in part.
    Atom states[] = {XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False),
                     XInternAtom(display_, "_NET_WM_STATE_ABOVE", False)};
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(states), 2);
  }
}

// A fixed-size window at its place, without the window manager's caption or frame, that
// the manager's close command closes.
void X11Window::SetDialogHints() {
  Atom protocols[] = {platform_->WmDeleteWindow()};
  XSetWMProtocols(display_, window_, protocols, 1);
  XSizeHints size{};
  // Equal minimum and maximum sizes are what make the dialog fixed. The flags say which fields
  // count.
  size.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
  size.x = x_;
  size.y = y_;
  size.width = size.min_width = size.max_width = width_;
  size.height = size.min_height = size.max_height = height_;
  XSetWMNormalHints(display_, window_, &size);
  // Xlib takes format 32 properties as C longs, even where a long has 64 bits, so each field has
  // to be a long. The 5 passed below counts fields, not bytes.
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } motif{2 /*decorations*/, 0, 0, 0, 0};
  const Atom motif_hints = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display_, window_, motif_hints, motif_hints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif), 5);
  Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                  32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
}

X11Window::~X11Window() {
  if (platform_ != nullptr) platform_->Unregister(this);
  ReleaseResources();
}

// Cuts the window off from its platform while the object lives on. With platform_ null the
// destructor no longer calls Unregister, and with display_ null calls such as Show, MakeCurrent
// and SwapBuffers do nothing.
void X11Window::Detach() {
  ReleaseResources();
  platform_ = nullptr;
}

// Can run twice, from Detach and then from the destructor: the null display_ set at the end makes
// the second run return at once. Each resource is checked separately because Build may have
// stopped halfway.
void X11Window::ReleaseResources() {
  if (display_ == nullptr) return;
  if (context_ != nullptr) {
    // GLX puts off destroying a context that is still current, so it is unbound first.
    if (glXGetCurrentContext() == context_) glXMakeCurrent(display_, None, nullptr);
    glXDestroyContext(display_, context_);
  }
  {
    // The windows may have been destroyed on the server before their DestroyNotify was handled, so
    // errors here are expected and trapped.
    ErrorTrap trap(display_);
    if (window_ != 0 && !window_gone_) XDestroyWindow(display_, window_);
    if (host_ != 0 && !host_gone_ && options_.follow_host) XSelectInput(display_, host_, 0);
  }
  if (colormap_ != 0) XFreeColormap(display_, colormap_);
  XFlush(display_);
  display_ = nullptr;
  context_ = nullptr;
}

// Works once; later calls return at the first line. Events that arrive before shown_ is set cause
// no callbacks, so the OnResize at the end is the first the owner gets.
void X11Window::Show() {
  if (display_ == nullptr || shown_ || closed_ || window_gone_) return;
  if (kind_ == WindowKind::kFullScreen || kind_ == WindowKind::kDialog)
    XMapRaised(display_, window_);
  else
    XMapWindow(display_, window_);
  // Keyboard focus and grabs are refused for a window that is not yet viewable, so mapping has to
  // come first.
  WaitForMap();
  if (kind_ == WindowKind::kDialog) {
    // Without a window manager nothing else gives it the keyboard.
    ErrorTrap trap(display_);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  }
  if (kind_ == WindowKind::kFullScreen && options_.watch_input && !covered_) GrabKeyboard();
  {
    // A window manager may have given the window another size than the one asked for, so the real
    // one is read back before it is reported.
    XWindowAttributes attributes{};
    ErrorTrap trap(display_);
    if (XGetWindowAttributes(display_, window_, &attributes) != 0 && !trap.Failed()) {
      width_ = attributes.width;
      height_ = attributes.height;
    }
  }
  shown_ = true;
  events_.OnResize(width_, height_, OuterWidth());
}

// Takes only this window's MapNotify out of the queue and leaves other events for the message
// loop. The wait is cut into slices of at most 50 ms because an event Xlib has already read into
// its queue no longer makes the socket readable.
void X11Window::WaitForMap() {
  const double deadline = posix::MonotonicSeconds() + kMapTimeoutSeconds;
  XEvent event;
  while (!XCheckTypedWindowEvent(display_, window_, MapNotify, &event)) {
    const double remaining = deadline - posix::MonotonicSeconds();
    if (remaining <= 0) return;
    XFlush(display_);
    posix::WaitReadable({ConnectionNumber(display_)}, remaining < 0.05 ? remaining : 0.05);
  }
}

// Another client may hold the keyboard for a moment, such as a window manager during a shortcut,
// so the grab is retried. If every try fails, it returns without the keyboard and without
// reporting it.
void X11Window::GrabKeyboard() {
  if (display_ == nullptr || window_gone_) return;
  for (int attempt = 0; attempt < kGrabTries; ++attempt) {
    ErrorTrap trap(display_);
    const int result =
        XGrabKeyboard(display_, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess && !trap.Failed()) {
      XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
      return;
    }
    posix::SleepMilliseconds(kGrabRetryMs);
  }
}

// Only a normal window has a frame to add. The property lists left, right, top and bottom, so a
// width of 800 with sides of 2 and 2 gives 804. If it is missing or malformed, the plain width is
// returned.
int X11Window::OuterWidth() {
  if (kind_ != WindowKind::kNormal) return width_;
  // The frame of a window manager that says how big it is.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ErrorTrap trap(display_);
  // True looks the atom up without creating it; None means that no client has ever used the name.
  const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", True);
  int outer = width_;
  if (extents != None &&
      XGetWindowProperty(display_, window_, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 32 && count == 4) {
    const long* sides = reinterpret_cast<const long*>(data);
    outer += static_cast<int>(sides[0] + sides[1]);
  }
  if (data != nullptr) XFree(data);
  return outer;
}

// The size is stored even while the window is hidden or closed, but reported only in between.
// Repeats are dropped, which also absorbs ConfigureNotify events for a mere move.
void X11Window::Resized(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (shown_ && !closed_) events_.OnResize(width_, height_, OuterWidth());
}

void X11Window::HandleEvent(const XEvent& event) {
  switch (event.type) {
    case ConfigureNotify: Resized(event.xconfigure.width, event.xconfigure.height); break;
    case Expose:
      // Exposed areas come in a series, with count telling how many follow; painting on the last
      // one gives one repaint for the series.
      if (event.xexpose.count == 0 && shown_ && !closed_) events_.OnPaint();
      break;
    case DestroyNotify: LoseWindow(window_); break;
    case VisibilityNotify: Covered(event.xvisibility.state == VisibilityFullyObscured); break;
    case ClientMessage:
      if (event.xclient.message_type == platform_->WmProtocols() &&
          static_cast<Atom>(event.xclient.data.l[0]) == platform_->WmDeleteWindow())
        Close();
      break;
    default: break;
  }
}

// A window over the whole of this one is most likely a locker's, about to take the
// keyboard: it gets it, and nothing is drawn unseen.
void X11Window::Covered(bool covered) {
  // Only full obscuring counts, so a partly covered window keeps the keyboard. The state is stored
  // before the early return below, which keeps FrameWanted and the grab in Show in step with it.
  if (covered == covered_ || kind_ != WindowKind::kFullScreen || !options_.watch_input) return;
  covered_ = covered;
  log::Line(covered ? "window: covered, keyboard let go" : "window: uncovered");
  if (!shown_ || closed_ || window_gone_) return;
  if (covered) {
    ErrorTrap trap(display_);
    XUngrabKeyboard(display_, CurrentTime);
    XFlush(display_);
  } else {
    GrabKeyboard();
  }
}

bool X11Window::FrameWanted() {
  return !covered_ && (platform_ == nullptr || !platform_->ScreenPoweredDown());
}

// Makes the child follow its host's size. Resized is called straight away, so the child's own
// ConfigureNotify, arriving later with the same size, changes nothing.
void X11Window::HandleHostEvent(const XEvent& event) {
  if (event.type == DestroyNotify) {
    LoseWindow(host_);
  } else if (event.type == ConfigureNotify && !window_gone_) {
    const XConfigureEvent& c = event.xconfigure;
    if (c.width == width_ && c.height == height_) return;
    XResizeWindow(display_, window_, static_cast<unsigned>(c.width),
                  static_cast<unsigned>(c.height));
    Resized(c.width, c.height);
  }
}

// The flags are set before closing so that DeliverClose and ReleaseResources send no requests for
// a window that no longer exists.
void X11Window::LoseWindow(XWindowId which) {
  if (which == window_) window_gone_ = true;
  if (which == host_) host_gone_ = true;
  Close();
}

void X11Window::DeliverClose() {
  if (!ClosePending()) return;
  // Set before OnClose, so no resize or paint callback follows the close. The display is tested
  // only after the callback, which allows for a Detach made within it.
  closed_ = true;
  events_.OnClose();
  if (display_ != nullptr && !window_gone_) {
    ErrorTrap trap(display_);
    if (kind_ == WindowKind::kFullScreen && options_.watch_input)
      XUngrabKeyboard(display_, CurrentTime);
    XUnmapWindow(display_, window_);
    XFlush(display_);  // a locker may be waiting for the keyboard
  }
  if (platform_ != nullptr) platform_->Quit();
}

void X11Window::MakeCurrent() {
  if (display_ != nullptr && !window_gone_) glXMakeCurrent(display_, window_, context_);
}

void X11Window::SwapBuffers() {
  if (display_ != nullptr && !window_gone_) glXSwapBuffers(display_, window_);
}

void X11Window::SetCursorHidden(bool hidden) {
  cursor_hidden_ = hidden;
  ApplyCursor();
}

// Hidden if either this window or the platform as a whole asks for it. Undefining the cursor makes
// the window show its parent's again.
void X11Window::ApplyCursor() {
  if (display_ == nullptr || window_gone_ || platform_ == nullptr) return;
  if (cursor_hidden_ || platform_->CursorHiddenEverywhere())
    XDefineCursor(display_, window_, platform_->InvisibleCursor());
  else
    XUndefineCursor(display_, window_);
  XFlush(display_);
}

// GLX_OML_sync_control: the rate at which the drawable's display refreshes.
double X11Window::RefreshRate() {
  // 0 means the rate is unknown. Otherwise it is a fraction: 60000 over 1001 gives about 59.94 Hz.
  if (display_ == nullptr || window_gone_) return 0;
  using GetMscRate = Bool (*)(Display*, GLXDrawable, int32_t*, int32_t*);
  const auto get = reinterpret_cast<GetMscRate>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXGetMscRateOML")));
  int32_t numerator = 0, denominator = 0;
  // Mesa asks XFree86-VidMode for the rate and complains on stderr where it is missing.
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display_, "XFree86-VidModeExtension", &opcode, &event, &error)) return 0;
  MakeCurrent();
  // GLX may return an address even for a function the driver does not support, so the call's own
  // result is checked as well as the pointer.
  if (get == nullptr || !get(display_, window_, &numerator, &denominator) || denominator <= 0)
    return 0;
  return static_cast<double>(numerator) / denominator;
}

// Whichever of the three swap-control extensions the driver names.
bool X11Window::SetSwapInterval(int interval) {
  if (display_ == nullptr || window_gone_) return false;
  // The MESA and SGI functions take no drawable and act on the current context, so this window's
  // has to be current first.
  MakeCurrent();
  const char* extensions = glXQueryExtensionsString(display_, DefaultScreen(display_));
  const auto has = [&](const char* name) {
    return extensions != nullptr && std::strstr(extensions, name) != nullptr;
  };
  const auto proc = [](const char* name) {
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
  };
  if (has("GLX_EXT_swap_control")) {
    using Fn = void (*)(Display*, GLXDrawable, int);
    if (const auto fn = reinterpret_cast<Fn>(proc("glXSwapIntervalEXT"))) {
      // This function returns no status, so true only means that the request was made; the other
      // two report success with 0.
      fn(display_, window_, interval);
      return true;
    }
  }
  if (has("GLX_MESA_swap_control")) {
    using Fn = int (*)(unsigned);
    if (const auto fn = reinterpret_cast<Fn>(proc("glXSwapIntervalMESA")))
      return fn(static_cast<unsigned>(interval)) == 0;
  }
  // The SGI extension accepts only positive intervals. Where it is the only one, an interval of 0
  // returns false.
  if (has("GLX_SGI_swap_control") && interval > 0) {
    using Fn = int (*)(int);
    if (const auto fn = reinterpret_cast<Fn>(proc("glXSwapIntervalSGI"))) return fn(interval) == 0;
  }
  return false;
}

std::string X11Window::RendererName() {
  MakeCurrent();
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString gives null when no context is current, and a std::string must not be built from
  // null.
  return name != nullptr ? name : "";
}

}  // namespace gd::x11
