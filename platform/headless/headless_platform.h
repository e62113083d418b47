// A platform without a display, for tests: the clock is moved by hand (or by Sleep and
// WaitForMessages), input is queued by the test and delivered by ProcessMessages, and
// every system service is a field the test can set and read.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace gd {

class HeadlessWindow;

class HeadlessPlatform final : public Platform {
 public:
  std::unique_ptr<Window> CreateWindow(const WindowOptions& options, WindowEvents& events) override;
  bool IsWindow(NativeWindow handle) override;
  bool ProcessMessages() override;
  void WaitForMessages(double seconds) override;
  void Sleep(int milliseconds) override { now += milliseconds / 1000.0 + frame_cost; }
  void Quit() override { quit_ = true; }
  double Now() override { return now; }
  int ScreenWidth() override { return screen_width; }
  int ScreenHeight() override { return screen_height; }
  std::vector<Monitor> Monitors() override;
  void WatchMonitors(MonitorEvents* events) override { monitor_events = events; }
  ScreenPoint CursorPos() override { return cursor; }
  void ShowCursor(bool show) override { cursor_count += show ? 1 : -1; }
  bool AcquireInstanceLock(const std::string& name) override;
  std::optional<bool> GetScreenSaverActive() override { return saver_active; }
  bool SetScreenSaverActive(bool active) override;
  bool SaverFlagHoldsOffLocking() const override { return saver_flag_holds_off_locking; }
  void EndOnSessionLock() override { ends_on_session_lock = true; }
  bool PasswordRequired() override { return password_required; }
  std::optional<bool> VerifyPassword(NativeWindow) override;
  void ChangePassword(NativeWindow parent) override { password_changes.push_back(parent); }
  void ShowError(const std::string& message) override { errors.push_back(message); }
  void Beep() override { ++beeps; }
  std::string LastError() const override { return last_error; }
  bool OpenFolder(const std::string& folder, std::string& error) override;
  char DecimalSeparator() override { return decimal_separator; }

  // Queues an event for the next ProcessMessages, to the window made last.
  void Post(std::function<void(WindowEvents&)> event) {
    queue_.push_back({nullptr, std::move(event)});
  }
  // Queues an event for the next ProcessMessages, to `window`.
  void PostTo(Window& window, std::function<void(WindowEvents&)> event);

  // The fake system.
  double now = 0;
  double frame_cost = 0;      // added to every Sleep, as drawing would take
  double refresh_rate = 0;    // the windows' display, in Hz; 0: unknown
  bool swap_control = false;  // windows take a swap interval
  int screen_width = 1024, screen_height = 768;
  std::vector<Monitor> monitors;            // none: one monitor covering the screen at 96 dpi
  MonitorEvents* monitor_events = nullptr;  // told of monitors the test plugs in or out
  ScreenPoint cursor;
  int cursor_count = 0;  // as ShowCursor's display count
  std::vector<std::string> locks_held_elsewhere;
  std::vector<std::string> locks;
  std::optional<bool> saver_active = true;
  bool saver_flag_writable = true;
  std::vector<bool> saver_flag_writes;
  bool saver_flag_holds_off_locking = false;  // as on Linux
  bool ends_on_session_lock = false;
  bool password_required = false;
  std::optional<bool> password_answer;  // nothing: no password function
  int password_checks = 0;
  std::vector<NativeWindow> password_changes;
  std::vector<NativeWindow> host_windows;  // handles IsWindow accepts
  std::vector<std::string> errors;
  std::vector<std::string> opened_folders;
  std::string open_folder_error;  // when set, OpenFolder fails with it
  int beeps = 0;
  std::string last_error;
  char decimal_separator = '.';
  HeadlessWindow* last_window = nullptr;

 private:
  friend class HeadlessWindow;
  struct Posted {
    HeadlessWindow* window;  // nullptr: the window made last
    std::function<void(WindowEvents&)> event;
  };
  std::deque<Posted> queue_;
  std::vector<HeadlessWindow*> windows_;
  bool quit_ = false;
};

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessPlatform& platform, const WindowOptions& options, WindowEvents& events);
  ~HeadlessWindow() override;
  void Show() override;
  void Close() override { close_requested_ = true; }
  bool IsClosed() const override { return closed_; }
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  NativeWindow Handle() const override { return handle_; }
  void MakeCurrent() override {}
  void SwapBuffers() override { ++frames; }
  void SetCursorHidden(bool hidden) override { cursor_hidden = hidden; }
  std::string RendererName() override { return "headless"; }
  bool FrameWanted() override { return frame_wanted; }
  double RefreshRate() override { return platform_.refresh_rate; }
  bool SetSwapInterval(int interval) override;

  // Changes the size as a user or host would.
  void Resize(int width, int height);
  // Runs a pending close; called by the platform's ProcessMessages.
  void DeliverClose();
  WindowEvents& events_ref() { return events_; }

  WindowOptions options;
  bool shown = false;
  bool cursor_hidden = false;
  int frames = 0;
  bool frame_wanted = true;  // false: covered, as by a lock screen
  int swap_interval = 0;

 private:
  HeadlessPlatform& platform_;
  WindowEvents& events_;
  int width_, height_;
  NativeWindow handle_;
  bool close_requested_ = false;
  bool closed_ = false;
};

}  // namespace gd
