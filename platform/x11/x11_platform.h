// The X11 platform: Xlib for windows and input, GLX for the legacy OpenGL contexts,
// platform/posix for the clock, the single-instance lock and termination signals.
//
// - One Display connection per platform object. Without a display the platform still
//   works (clock, lock, signals, stderr errors); CreateWindow then fails with
//   "cannot open display".
// - X errors are recorded, never fatal (see x11_error_trap.h). A lost connection to the
//   server still ends the process, as Xlib's I/O error handler must.
// - Any window closing ends the message loop (Quit): this program's windows are each the
//   main window of their run.
// - SIGTERM, SIGINT, SIGHUP and SIGQUIT close every window as Close() does, then the loop ends.
// - Keys: Xlib's keymap is read at start and follows every MappingNotify; a key-down on a
//   keycode lent for one character and taken back before it was read counts as a
//   character (see KeymapChanges).
// - Screen-saver flag: the X server's own saver timeout (0 = off). X11 lockers follow it
//   (xss-lock), so a full-screen run leaves it alone. Such a run ends when the X screen
//   saver turns on or the session locks (see EndOnSessionLock), lets go of the keyboard
//   while another window covers it, and draws nothing while DPMS has the screen off.
//   While a hack or preview has it off, the timeout taken away is kept on the server, so
//   a saver starting meanwhile (or after one that was killed) puts back the user's
//   timeout, never a saver's 0.
// - The instance lock names the display as DisplayLockName does: one lock per server.
// - No system password functions: the desktop's locker does locking on Linux.
// - ShowError writes "glimmerdrift: <message>" on stderr and, when a display is open and
//   GLIMMERDRIFT_NO_DIALOGS is not 1, shows a message box for at most 30 seconds.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/termination_signals.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_types.h"

namespace gd::posix {
class SessionLockWatch;
}

namespace gd::x11 {

class X11Window;

// The name the instance and watcher locks know an X display by (DisplayLockKey in
// x11_instance_lock.h), and "localhost:N" is ":N" when that is the same server; the other
// form opens the display to ask.
std::string DisplayLockName(Display* display);
std::string DisplayLockName(const std::string& name);

class X11Platform final : public Platform {
 public:
  X11Platform();
  ~X11Platform() override;

  std::unique_ptr<Window> CreateWindow(const WindowOptions& options, WindowEvents& events) override;
  bool IsWindow(NativeWindow handle) override;
  bool ProcessMessages() override;
  void WaitForMessages(double seconds) override;
  void Sleep(int milliseconds) override;
  void Quit() override { quit_ = true; }
  double Now() override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  std::vector<Monitor> Monitors() override;
  ScreenPoint CursorPos() override;
  void ShowCursor(bool show) override;
  bool AcquireInstanceLock(const std::string& name) override;
  std::optional<bool> GetScreenSaverActive() override;
  bool SetScreenSaverActive(bool active) override;
  bool SaverFlagHoldsOffLocking() const override { return true; }
  void EndOnSessionLock() override;
  bool PasswordRequired() override { return false; }
  std::optional<bool> VerifyPassword(NativeWindow) override { return std::nullopt; }
  void ChangePassword(NativeWindow) override {}
  void ShowError(const std::string& message) override;
  void Beep() override;
  std::string LastError() const override { return last_error_; }
  bool OpenFolder(const std::string& folder, std::string& error) override;
  char DecimalSeparator() override;

  bool HasDisplay() const { return display_ != nullptr; }
  // What CreateWindow says when no display could be opened.
  void SetNoDisplayReason(const std::string& reason) { no_display_reason_ = reason; }

  // For the windows.
  Display* display() const { return display_; }
  bool CursorHiddenEverywhere() const { return cursor_count_ < 0; }
  // DPMS has the screen in standby, suspend or off (looked at only after EndOnSessionLock).
  bool ScreenPoweredDown() const { return powered_down_; }
  XId InvisibleCursor();
  XId WmProtocols() const { return wm_protocols_; }
  XId WmDeleteWindow() const { return wm_delete_window_; }
  void Register(X11Window* window) { windows_.push_back(window); }
  void Unregister(X11Window* window);

 private:
  struct SavedScreenSaver {
    int timeout, interval, prefer_blanking, allow_exposures;
  };

  void Dispatch(const XEvent& event);
  void DispatchKey(X11Window& window, XEvent& event);
  void OnMappingNotify(XEvent& event);
  X11Window* FindWindow(XWindowId id) const;
  X11Window* FindByHost(XWindowId id) const;
  void CheckLostWindows();
  void CheckHosts();
  void DeliverCloses();
  bool ClosePending() const;
  SavedScreenSaver ReadScreenSaver();
  void FollowLock();
  void EndForLock(const std::string& why);
  std::optional<int> TimeoutKeptOnServer();
  void KeepTimeoutOnServer(std::optional<int> timeout);
  XId KeptTimeoutAtom();

  Display* display_ = nullptr;
  posix::TerminationSignals signals_;
  std::vector<X11Window*> windows_;
  std::vector<X11Window*> closing_;  // reused by DeliverCloses
  XId wm_protocols_ = 0;
  XId wm_delete_window_ = 0;
  XId invisible_cursor_ = 0;
  int glx_error_base_ = 0;  // 0: no GLX
  KeymapChanges keymap_changes_;
  int cursor_count_ = 0;
  std::optional<SavedScreenSaver> saved_screen_saver_;
  XId kept_timeout_atom_ = 0;
  bool turned_off_here_ = false;
  bool terminating_ = false;
  bool quit_ = false;
  double last_host_check_ = 0;
  // Following the lock: the session's on D-Bus, the X screen saver's events (0: not
  // selected), DPMS looked at every second.
  std::unique_ptr<posix::SessionLockWatch> lock_watch_;
  int screen_saver_event_base_ = 0;
  bool dpms_ = false;
  bool powered_down_ = false;
  bool ending_for_lock_ = false;
  double last_dpms_check_ = 0;
  std::string last_error_;
  std::string no_display_reason_ = "cannot open display";
};

}  // namespace gd::x11
