#include "platform/x11/x11_platform.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/log.h"
#include "platform/posix/fd_wait.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/open_folder.h"
#include "platform/posix/session_lock.h"
#include "platform/posix/user_locale.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_window.h"

namespace gd {

namespace x11 {
namespace {

constexpr int kDefaultSaverTimeout = 600;  // seconds, when none was ever set
constexpr double kMessageBoxSeconds = 30;
constexpr int kOpenDisplayTries = 20;
constexpr int kOpenDisplayRetryMs = 50;
// How long a folder opener may take to fail before it counts as showing the folder.
constexpr double kOpenerPatienceSeconds = 2;
constexpr double kDpmsCheckSeconds = 1;

// A server that is resetting (Xvfb does when its last client leaves) refuses new
// connections for a moment: try again briefly before giving up.
Display* OpenDisplay() {
  const char* name = std::getenv("DISPLAY");
  const bool named = name != nullptr && name[0] != '\0';
  for (int attempt = 1;; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    if (!named || attempt == kOpenDisplayTries) return nullptr;
    posix::SleepMilliseconds(kOpenDisplayRetryMs);
  }
}

// Whether `local` reaches the server `display` is connected to: a property put on a window
// of `display` with a token of this process is seen through `local` only on that server
// (a window id alone is no proof: each server hands out the same ids).
bool SameServer(Display* display, Display* local) {
  char token[64];
  std::snprintf(token, sizeof token, "glimmerdrift %ld %.9f", static_cast<long>(::getpid()),
                posix::MonotonicSeconds());
  const ::Window probe = XCreateWindow(display, RootWindow(display, 0), 0, 0, 1, 1, 0,
                                       CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
  XChangeProperty(display, probe, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(token),
                  static_cast<int>(std::strlen(token)));
  XSync(display, False);
  bool same = false;
  {
    ErrorTrap trap(local);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(local, probe, XA_WM_NAME, 0, sizeof token, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
      same = format == 8 && count == std::strlen(token) && std::memcmp(data, token, count) == 0;
      XFree(data);
    }
    if (trap.Failed()) same = false;  // BadWindow: another server
  }
  XDestroyWindow(display, probe);
  XSync(display, False);
  return same;
}

bool DialogsDisabled() {
  const char* value = std::getenv("GLIMMERDRIFT_NO_DIALOGS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

std::string DisplayLockName(Display* display) {
  const std::string name = DisplayString(display);
  const std::optional<std::string> number = posix::LoopbackDisplayNumber(name);
  if (!number) return posix::DisplayLockKey(name);
  const std::string local = ":" + *number;
  Display* other = XOpenDisplay(local.c_str());
  if (other == nullptr) return posix::DisplayLockKey(name);
  const bool same = SameServer(display, other);
  XCloseDisplay(other);
  return same ? local : posix::DisplayLockKey(name);
}

std::string DisplayLockName(const std::string& name) {
  if (!posix::LoopbackDisplayNumber(name)) return posix::DisplayLockKey(name);
  InstallErrorHandler();
  Display* display = XOpenDisplay(name.c_str());
  if (display == nullptr) return posix::DisplayLockKey(name);
  const std::string key = DisplayLockName(display);
  XCloseDisplay(display);
  return key;
}

X11Platform::X11Platform() {
  InstallErrorHandler();
  display_ = OpenDisplay();
  if (display_ == nullptr) return;
  wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  wm_delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  int opcode = 0, first_event = 0;
  if (!XQueryExtension(display_, "GLX", &opcode, &first_event, &glx_error_base_))
    glx_error_base_ = 0;
  // Xlib reads the keymap at its first lookup and only then asks to hear of its changes:
  // read it now, so that a mapping changed just before the first key is heard of too.
  XKeysymToKeycode(display_, XK_space);
}

X11Platform::~X11Platform() {
  for (X11Window* window : windows_) window->Detach();
  windows_.clear();
  if (display_ == nullptr) return;
  if (invisible_cursor_ != 0) XFreeCursor(display_, invisible_cursor_);
  XSync(display_, False);
  while (TakeUntrappedError(display_)) {
  }
  XCloseDisplay(display_);
}

std::unique_ptr<Window> X11Platform::CreateWindow(const WindowOptions& options,
                                                  WindowEvents& events) {
  if (display_ == nullptr) {
    last_error_ = no_display_reason_;
    return nullptr;
  }
  std::string error;
  std::unique_ptr<X11Window> window = X11Window::Create(*this, options, events, error);
  if (window == nullptr) last_error_ = error;
  return window;
}

void X11Platform::Unregister(X11Window* window) {
  std::erase(windows_, window);
}

bool X11Platform::IsWindow(NativeWindow handle) {
  if (display_ == nullptr || handle == 0) return false;
  XWindowAttributes attributes{};
  ErrorTrap trap(display_);
  const Status ok = XGetWindowAttributes(display_, static_cast<::Window>(handle), &attributes);
  return !trap.Failed() && ok != 0;
}

//-----------------------------------------------------------------------------------------
// Messages
//-----------------------------------------------------------------------------------------
bool X11Platform::ProcessMessages() {
  if (!terminating_ && signals_.Requested()) {
    terminating_ = true;
    for (X11Window* window : windows_) window->Close();
    Quit();
  }
  if (display_ != nullptr) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      Dispatch(event);
    }
    CheckLostWindows();
    CheckHosts();
  }
  FollowLock();
  DeliverCloses();
  return !quit_;
}

X11Window* X11Platform::FindWindow(XWindowId id) const {
  for (X11Window* window : windows_)
    if (window->xwindow() == id) return window;
  return nullptr;
}

X11Window* X11Platform::FindByHost(XWindowId id) const {
  for (X11Window* window : windows_)
    if (window->host() == id) return window;
  return nullptr;
}

void X11Platform::Dispatch(const XEvent& event) {
  if (event.type == MappingNotify) {  // for no window: the keymap changed
    XEvent copy = event;
    OnMappingNotify(copy);
    return;
  }
  if (screen_saver_event_base_ != 0 && event.type == screen_saver_event_base_ + ScreenSaverNotify) {
    if (reinterpret_cast<const XScreenSaverNotifyEvent&>(event).state == ScreenSaverOn)
      EndForLock("the X screen saver turned on");
    return;
  }
  X11Window* window = FindWindow(event.xany.window);
  if (window == nullptr) {
    if (X11Window* child = FindByHost(event.xany.window)) child->HandleHostEvent(event);
    return;
  }
  XEvent copy = event;
  switch (event.type) {
    case KeyPress: DispatchKey(*window, copy); break;
    case MotionNotify:
      window->events().OnMouseMove(event.xmotion.x, event.xmotion.y,
                                   ShiftStateFor(event.xmotion.state, 0));
      break;
    case ButtonPress: {
      const XButtonEvent& b = event.xbutton;
      const ShiftState shift = ShiftStateFor(b.state, 0);
      if (b.button == Button4 || b.button == Button5)
        window->events().OnMouseWheel(b.button == Button4 ? 120 : -120, shift);
      else if (b.button >= Button1 && b.button <= Button3)
        window->events().OnMouseDown(b.button == Button1   ? 0
                                     : b.button == Button3 ? 1
                                                           : 2,
                                     b.x, b.y, shift);
      break;
    }
    default: window->HandleEvent(event); break;
  }
}

void X11Platform::OnMappingNotify(XEvent& event) {
  // Xlib's keysym tables (and its XKB keymap, where it uses one) follow the change.
  XRefreshKeyboardMapping(&event.xmapping);
  if (event.xmapping.request == MappingKeyboard)
    keymap_changes_.Note(event.xmapping.first_keycode, event.xmapping.count);
}

void X11Platform::DispatchKey(X11Window& window, XEvent& key_event) {
  XKeyEvent& event = key_event.xkey;
  char text[16];
  KeySym typed = NoSymbol;
  const int length = XLookupString(&event, text, sizeof text, &typed, nullptr);
  const KeySym base = XLookupKeysym(&event, 0);
  const bool remapped = keymap_changes_.Take(static_cast<int>(event.keycode));
  const std::uint16_t key = VirtualKeyFor(base, typed);
  std::optional<char> character =
      CharacterFor(key, std::string_view(text, static_cast<std::size_t>(std::max(length, 0))),
                   typed, event.state);
  if (typed == NoSymbol && base == NoSymbol) {
    character = CharacterOfUnmappedKey(remapped, event.state);
    if (character)
      log::Line("key: keycode " + std::to_string(event.keycode) +
                " typed through a mapping already taken back");
  }
  const XWindowId id = window.xwindow();
  if (key != 0) window.events().OnKeyDown(key, ShiftStateFor(event.state, key));
  // The handler may have let the window go.
  if (character && FindWindow(id) == &window) window.events().OnKeyPress(*character);
}

// Errors about our windows or their hosts mean they are gone from the server.
// A host's DestroyNotify ends its child at once; asking every quarter second besides
// makes sure that no way of losing the host leaves the saver running.
void X11Platform::CheckHosts() {
  constexpr double kHostCheckSeconds = 0.25;
  const double now = Now();
  if (now - last_host_check_ < kHostCheckSeconds) return;
  last_host_check_ = now;
  for (X11Window* window : windows_) {
    const XWindowId host = window->host();
    if (host != 0 && !window->IsClosed() && !IsWindow(host)) window->LoseWindow(host);
  }
}

void X11Platform::CheckLostWindows() {
  while (const std::optional<UntrappedError> error = TakeUntrappedError(display_)) {
    const int code = error->error_code;
    const int glx_code = glx_error_base_ > 0 ? code - glx_error_base_ : -1;
    const bool lost = code == BadWindow || code == BadDrawable || glx_code == 2 /*BadDrawable*/ ||
                      glx_code == 12 /*BadWindow*/;
    if (!lost) continue;
    for (X11Window* window : windows_)
      if (window->xwindow() == error->resource || window->host() == error->resource)
        window->LoseWindow(error->resource);
  }
}

bool X11Platform::ClosePending() const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [](const X11Window* window) { return window->ClosePending(); });
}

void X11Platform::DeliverCloses() {
  // OnClose handlers may make or drop windows: work from a copy, checking each is alive.
  closing_.assign(windows_.begin(), windows_.end());
  for (X11Window* window : closing_)
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end())
      window->DeliverClose();
}

void X11Platform::WaitForMessages(double seconds) {
  if (quit_ || ClosePending() || (!terminating_ && signals_.Requested())) return;
  if (display_ != nullptr && XPending(display_) > 0) return;  // XPending also flushes
  const std::array<int, 2> bus = lock_watch_ != nullptr ? lock_watch_->Fds() : std::array{-1, -1};
  if (dpms_) seconds = std::min(seconds, kDpmsCheckSeconds);
  posix::WaitReadable(
      {display_ != nullptr ? ConnectionNumber(display_) : -1, signals_.WakeFd(), bus[0], bus[1]},
      seconds);
}

void X11Platform::Sleep(int milliseconds) {
  if (display_ != nullptr) XFlush(display_);
  posix::SleepMilliseconds(milliseconds);  // a signal may end it early: the loop sees it
}

double X11Platform::Now() {
  return posix::MonotonicSeconds();
}

//-----------------------------------------------------------------------------------------
// Screen and cursor
//-----------------------------------------------------------------------------------------
int X11Platform::ScreenWidth() {
  return display_ != nullptr ? DisplayWidth(display_, DefaultScreen(display_)) : 0;
}

int X11Platform::ScreenHeight() {
  return display_ != nullptr ? DisplayHeight(display_, DefaultScreen(display_)) : 0;
}

std::vector<Monitor> X11Platform::Monitors() {
  if (display_ == nullptr) return {Monitor{0, 0, 0, 0, 96, true}};
  return QueryMonitors(display_);
}

ScreenPoint X11Platform::CursorPos() {
  if (display_ == nullptr) return {};
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &x, &y,
                &mask);
  return {root_x, root_y};
}

void X11Platform::ShowCursor(bool show) {
  cursor_count_ += show ? 1 : -1;
  for (X11Window* window : windows_) window->ApplyCursor();
}

Cursor X11Platform::InvisibleCursor() {
  if (invisible_cursor_ == 0 && display_ != nullptr) {
    const char empty = 0;
    const Pixmap pixmap =
        XCreateBitmapFromData(display_, DefaultRootWindow(display_), &empty, 1, 1);
    XColor black{};
    invisible_cursor_ = XCreatePixmapCursor(display_, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display_, pixmap);
  }
  return invisible_cursor_;
}

//-----------------------------------------------------------------------------------------
// System services
//-----------------------------------------------------------------------------------------
// Only another instance keeps this one from running: a lock that cannot be had at all
// (no private folder, a file that cannot be opened) is reported and the saver runs.
bool X11Platform::AcquireInstanceLock(const std::string& name) {
  const char* env_display = std::getenv("DISPLAY");
  const std::string display = display_ != nullptr      ? DisplayLockName(display_)
                              : env_display != nullptr ? env_display
                                                       : "";
  return posix::TakeLockForLife(name, display, {"", "instance lock", "running"});
}

// While a saver has the X screen saver off, the timeout it took away is kept on the server
// (a property of the first root window): another saver that starts meanwhile, or after one
// that died, reads the timeout the user had there, never a saver's own 0.
std::optional<int> X11Platform::TimeoutKeptOnServer() {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<int> kept;
  ErrorTrap trap(display_);
  if (XGetWindowProperty(display_, RootWindow(display_, 0), KeptTimeoutAtom(), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_CARDINAL && format == 32 && count == 1) {
      const long value = *reinterpret_cast<const long*>(data);
      if (value > 0 && value <= std::numeric_limits<int>::max()) kept = static_cast<int>(value);
    }
    XFree(data);
  }
  return trap.Failed() ? std::nullopt : kept;
}

void X11Platform::KeepTimeoutOnServer(std::optional<int> timeout) {
  const ::Window root = RootWindow(display_, 0);
  if (timeout) {
    const long value = *timeout;
    XChangeProperty(display_, root, KeptTimeoutAtom(), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  } else {
    XDeleteProperty(display_, root, KeptTimeoutAtom());
  }
}

XId X11Platform::KeptTimeoutAtom() {
  if (kept_timeout_atom_ == 0)
    kept_timeout_atom_ = XInternAtom(display_, "_GLIMMERDRIFT_SAVER_TIMEOUT", False);
  return kept_timeout_atom_;
}

X11Platform::SavedScreenSaver X11Platform::ReadScreenSaver() {
  SavedScreenSaver now{};
  XGetScreenSaver(display_, &now.timeout, &now.interval, &now.prefer_blanking,
                  &now.allow_exposures);
  if (!saved_screen_saver_) {
    saved_screen_saver_ = now;
    if (now.timeout == 0)
      if (const std::optional<int> kept = TimeoutKeptOnServer())
        saved_screen_saver_->timeout = *kept;
  }
  return now;
}

// Off while this platform turned it off; a 0 that another saver set counts as on.
std::optional<bool> X11Platform::GetScreenSaverActive() {
  if (display_ == nullptr) return std::nullopt;
  if (ReadScreenSaver().timeout != 0) return true;
  return !turned_off_here_ && TimeoutKeptOnServer().has_value();
}

bool X11Platform::SetScreenSaverActive(bool active) {
  if (display_ == nullptr) return false;
  const SavedScreenSaver now = ReadScreenSaver();
  const int timeout = !active                            ? 0
                      : saved_screen_saver_->timeout > 0 ? saved_screen_saver_->timeout
                                                         : kDefaultSaverTimeout;
  ErrorTrap trap(display_);
  if (!active && saved_screen_saver_->timeout > 0 && !TimeoutKeptOnServer())
    KeepTimeoutOnServer(saved_screen_saver_->timeout);
  if (active) KeepTimeoutOnServer(std::nullopt);
  XSetScreenSaver(display_, timeout, now.interval, now.prefer_blanking, now.allow_exposures);
  turned_off_here_ = !active;
  return !trap.Failed();
}

// The X screen saver turning on is when X11 lockers (xss-lock) lock: the saver ends at
// once, letting go of the keyboard they need.
void X11Platform::EndOnSessionLock() {
  lock_watch_ = std::make_unique<posix::SessionLockWatch>();
  if (display_ == nullptr) return;
  int event_base = 0, error_base = 0;
  if (XScreenSaverQueryExtension(display_, &event_base, &error_base)) {
    ErrorTrap trap(display_);
    XScreenSaverSelectInput(display_, DefaultRootWindow(display_), ScreenSaverNotifyMask);
    if (!trap.Failed()) screen_saver_event_base_ = event_base;
  }
  int dpms_event = 0, dpms_error = 0;
  dpms_ = DPMSQueryExtension(display_, &dpms_event, &dpms_error) && DPMSCapable(display_);
}

void X11Platform::FollowLock() {
  if (lock_watch_ == nullptr) return;
  if (const std::optional<std::string> by = lock_watch_->Poll())
    EndForLock("the session locked (" + *by + ")");
  if (!dpms_ || display_ == nullptr) return;
  const double now = Now();
  if (now - last_dpms_check_ < kDpmsCheckSeconds) return;
  last_dpms_check_ = now;
  CARD16 level = DPMSModeOn;
  BOOL enabled = False;
  const bool down = DPMSInfo(display_, &level, &enabled) && enabled && level != DPMSModeOn;
  if (down == powered_down_) return;
  powered_down_ = down;
  log::Line(down ? "screen: powered down, nothing drawn" : "screen: on again");
}

void X11Platform::EndForLock(const std::string& why) {
  if (ending_for_lock_) return;
  ending_for_lock_ = true;
  log::Line("saver: " + why + ", ending");
  for (X11Window* window : windows_) window->Close();
}

char X11Platform::DecimalSeparator() {
  return UserDecimalSeparator();
}

bool X11Platform::OpenFolder(const std::string& folder, std::string& error) {
  return OpenFolderInFileManager(folder, kOpenerPatienceSeconds, error);
}

void X11Platform::ShowError(const std::string& message) {
  std::fprintf(stderr, "glimmerdrift: %s\n", message.c_str());
  std::fflush(stderr);
  if (display_ == nullptr || DialogsDisabled()) return;
  MessageBoxOptions options;
  options.timeout_seconds = kMessageBoxSeconds;
  options.wake_fd = signals_.WakeFd();
  ShowMessageBox(display_, message, options);
  // The box took the keyboard; give it back to the full-screen window.
  for (X11Window* window : windows_)
    if (window->HoldsKeyboard()) window->GrabKeyboard();
}

void X11Platform::Beep() {
  if (display_ == nullptr) return;
  XBell(display_, 0);
  XFlush(display_);
}

}  // namespace x11
}  // namespace gd
