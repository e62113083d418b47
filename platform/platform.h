// The layer in place of the form library and the operating system. One interface, four
// implementations: platform/x11 (Xlib + GLX) and platform/wayland (wayland-client + EGL),
// chosen when the program starts by platform/linux, platform/win32 (Win32 + WGL) and
// platform/headless (no window, a hand-driven clock; for tests). The Linux backends stand
// on platform/posix (signals, waits, the instance lock, processes, fonts, keymaps, D-Bus).
//
// [SECTION] Window events   what a window reports to its owner
// [SECTION] Window          one top-level, full-screen or child window with a GL context
// [SECTION] Platform        the application object: windows, messages, clock, cursor,
//                           single-instance lock, screen-saver flag, password hooks, errors
//
// All calls happen on the one user-interface thread. Timers are not here: they are
// portable (platform/timer.h) and fired by the message loop from Platform::Now().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/monitor.h"

namespace gd {

// An X11 Window id or a Win32 HWND.
using NativeWindow = std::uintptr_t;

//-----------------------------------------------------------------------------------------
// [SECTION] Window events
//-----------------------------------------------------------------------------------------
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The client area changed size (also once when first shown); `outer_width` is the width
  // of the window with its frame.
  virtual void OnResize(int client_width, int client_height, int outer_width) = 0;
  virtual void OnPaint() {}
  // Every key-down, auto-repeats included. Shift and Ctrl are the keys' current state,
  // Alt comes with the key message itself.
  virtual void OnKeyDown(std::uint16_t key, ShiftState shift) { (void)key, (void)shift; }
  // Only for key-downs that yield a character (letters, digits, punctuation, Space, Enter,
  // Escape, Backspace, Ctrl+letter); the character in Windows-1251.
  virtual void OnKeyPress(char ch) { (void)ch; }
  virtual void OnMouseMove(int x, int y, ShiftState shift) { (void)x, (void)y, (void)shift; }
  virtual void OnMouseDown(int button, int x, int y, ShiftState shift) {
    (void)button, (void)x, (void)y, (void)shift;
  }
  // In units of 120 per notch, positive away from the user.
  virtual void OnMouseWheel(int delta, ShiftState shift) { (void)delta, (void)shift; }
  // A child control was clicked (Window::AddControl), or the dialog keys pressed a button:
  // Enter gives kControlOk, Escape kControlCancel.
  virtual void OnControlClick(int id) { (void)id; }
  // The window is closing: asked by Window::Close, by the user, or because its host went
  // away. Runs once; the window is hidden and the message loop ends afterwards.
  virtual void OnClose() {}
};

//-----------------------------------------------------------------------------------------
// [SECTION] Window
//-----------------------------------------------------------------------------------------
enum class WindowKind {
  kNormal,      // an ordinary framed window
  kFullScreen,  // borderless, topmost, covering the whole screen
  kChild,       // filling a foreign host window, borderless
  kDialog,      // no caption and no frame, width x height, centred on the primary screen,
                // taking the keyboard focus; the system's close command closes it
};

// Control ids that the dialog keys send: Enter and Escape, as Windows' IDOK and IDCANCEL.
inline constexpr int kControlOk = 1;
inline constexpr int kControlCancel = 2;

// A child control of a window, positioned in client pixels.
struct ControlOptions {
  enum Kind { kCheckBox, kPushButton, kLabel };
  Kind kind = kCheckBox;
  int id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string caption;
  bool checked = false;
  bool default_button = false;  // drawn as the button Enter presses
  bool light_on_dark = false;   // white text on black
  bool path_ellipsis = false;   // a label holding a path: its start gives way to "..."
};

struct WindowOptions {
  WindowKind kind = WindowKind::kNormal;
  NativeWindow parent = 0;  // the host, for kChild
  int width = 800;          // for kNormal
  int height = 600;
  std::string title = "Glimmerdrift";
  // For a child: follow the host's size and close when the host is destroyed.
  bool follow_host = true;
  // Report keys and the mouse (a child never does): off when another program, such as a
  // screen-saver daemon, owns the input.
  bool watch_input = true;
  // For kFullScreen: the monitor to cover; a width of 0 covers the whole screen.
  Monitor monitor;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual void Show() = 0;
  // Asks the window to close (as WM_CLOSE): OnClose runs from the message loop.
  virtual void Close() = 0;
  virtual bool IsClosed() const = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual NativeWindow Handle() const = 0;
  // The window's legacy (fixed-function) OpenGL context.
  virtual void MakeCurrent() = 0;
  virtual void SwapBuffers() = 0;
  // Hides the mouse cursor inside the window.
  virtual void SetCursorHidden(bool hidden) = 0;
  // The GL_RENDERER string of the context, for the log.
  virtual std::string RendererName() = 0;

  // Child controls: the system's own check boxes and push buttons over the GL view, with a
  // dialog's keyboard (Tab and Shift+Tab move the focus in the order the controls were
  // added, Space toggles, Enter and Escape press buttons). False where the system has
  // none (X11, headless): the owner then draws and drives its own.
  virtual bool AddControl(const ControlOptions& options) {
    (void)options;
    return false;
  }
  virtual void RemoveControl(int id) { (void)id; }
  virtual bool ControlChecked(int id) const {
    (void)id;
    return false;
  }
  virtual void SetControlChecked(int id, bool checked) { (void)id, (void)checked; }
  virtual void FocusControl(int id) { (void)id; }
  // The display's refresh rate in Hz as the GL driver reports it; 0 when unknown.
  virtual double RefreshRate() { return 0; }
  // Swaps wait for `interval` vertical blanks (0: none); false where the driver offers no
  // such control.
  virtual bool SetSwapInterval(int interval) {
    (void)interval;
    return false;
  }
  // Whether the system shows the window's next frame: false while a lock screen, another
  // window, a blanked or a powered-down screen covers it (Wayland: the compositor has not
  // asked for a frame since the last). The owner draws nothing meanwhile.
  virtual bool FrameWanted() { return true; }
};

//-----------------------------------------------------------------------------------------
// [SECTION] Platform
//-----------------------------------------------------------------------------------------
// Monitors plugged in or out while the program runs (a Wayland compositor's outputs).
class MonitorEvents {
 public:
  virtual ~MonitorEvents() = default;
  virtual void OnMonitorAdded(const Monitor& monitor) = 0;
  // A window covering the monitor is the owner's to drop; the platform never closes it.
  virtual void OnMonitorRemoved(const Monitor& monitor) = 0;
  // The monitor's size or resolution changed (a new mode or scale).
  virtual void OnMonitorChanged(const Monitor& monitor) { (void)monitor; }
};

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Windows. Nothing when it could not be made (the reason is then in LastError()).
  virtual std::unique_ptr<Window> CreateWindow(const WindowOptions& options,
                                               WindowEvents& events) = 0;
  // Whether `handle` names an existing window that can host a child.
  virtual bool IsWindow(NativeWindow handle) = 0;

  // Messages: handles every pending one; false once the application should end. A
  // termination request (SIGTERM on Linux) closes every window as Close() does.
  virtual bool ProcessMessages() = 0;
  // Reports monitors that come or go from now on, from inside ProcessMessages; nullptr
  // stops it. Nothing where monitors are fixed for the program's life.
  virtual void WatchMonitors(MonitorEvents* events) { (void)events; }
  // Blocks until a message arrives or `seconds` pass.
  virtual void WaitForMessages(double seconds) = 0;
  virtual void Sleep(int milliseconds) = 0;
  // Ends the message loop at the next ProcessMessages.
  virtual void Quit() = 0;

  // Seconds of a high-resolution monotonic clock.
  virtual double Now() = 0;

  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // The monitors, the primary first; never empty (one covering the screen when the system
  // describes none).
  virtual std::vector<Monitor> Monitors() = 0;
  virtual ScreenPoint CursorPos() = 0;
  // Hides or shows the system cursor (counted, as ShowCursor is).
  virtual void ShowCursor(bool show) = 0;

  // Single instance: true when this process now holds the named lock for its whole life;
  // false when another process holds it or it cannot be made.
  virtual bool AcquireInstanceLock(const std::string& name) = 0;

  // The system's screen-saver-active flag. Get gives nothing when it cannot be read;
  // Set returns false when it could not be written.
  virtual std::optional<bool> GetScreenSaverActive() = 0;
  virtual bool SetScreenSaverActive(bool active) = 0;
  // Whether the flag is what the desktop's own lock and power-off follow (Linux: the X
  // server's saver timeout, a Wayland idle inhibitor): a full-screen run then leaves it
  // alone, so they come when the owner set them. Windows locks and powers down on its own
  // plan whatever the flag says.
  virtual bool SaverFlagHoldsOffLocking() const { return false; }
  // From now on the session locking or the screen blanking over the windows (the X screen
  // saver turning on) closes every window as Close() does; the log says why. Run mode only:
  // a host owns locking for the other modes.
  virtual void EndOnSessionLock() {}

  // The system's saver password: whether a password is to be asked on closing
  // ("Control Panel\Desktop" "ScreenSaveUsePassword"), the check itself (nothing when the
  // system has no such function: the saver then closes), and the change dialog.
  virtual bool PasswordRequired() = 0;
  virtual std::optional<bool> VerifyPassword(NativeWindow window) = 0;
  virtual void ChangePassword(NativeWindow parent) = 0;

  // The decimal separator of the user's locale, for figures shown on screen.
  virtual char DecimalSeparator() { return '.'; }

  // An error the user should see: a message box where one can be shown, always stderr.
  virtual void ShowError(const std::string& message) = 0;
  virtual void Beep() = 0;

  // Shows `folder` (UTF-8, absolute) in the system's file manager. False with the reason
  // in `error` when nothing could show it.
  virtual bool OpenFolder(const std::string& folder, std::string& error) = 0;

  // Why the last CreateWindow failed, in words for the user.
  virtual std::string LastError() const = 0;
};

// The display systems of Linux; Windows has one.
enum class Backend {
  kAny,  // Wayland when WAYLAND_DISPLAY names a compositor that answers, else X11
  kX11,
  kWayland,
};

// The platform of the system the program was built for.
std::unique_ptr<Platform> CreateSystemPlatform(Backend backend = Backend::kAny);

}  // namespace gd
