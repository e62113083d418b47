// The Windows platform: Win32 windows with a legacy WGL context, the thread's message queue,
// QueryPerformanceCounter, a named mutex, SystemParametersInfo and the Win9x-era password
// libraries. Internal to platform/win32; the rest of the program sees platform/platform.h.
//
// [SECTION] Win32Platform   messages, clock, screen, lock, saver flag, password, errors
// [SECTION] Win32Window     one window, its window procedure and its GL context
//
// Supported:
//   [X] kNormal (framed), kFullScreen (borderless, topmost, the whole primary screen or the
//       monitor the options name), kChild (inside a host window, possibly of another
//       process, following its size).
//   [X] Monitors from EnumDisplayMonitors; per-monitor DPI from GetDpiForMonitor, loaded
//       from shcore.dll at run time (Windows 8.1 on), else the screen's LOGPIXELSX.
//   [X] Key-downs with virtual-key codes (Alt/F10 never open the system menu), ANSI
//       characters, mouse move/buttons/wheel; a child window watches no input.
//   [X] kDialog (no caption or frame, centred on the primary monitor) with child check boxes
//       and push buttons, driven by IsDialogMessage (Tab, Space, Enter = IDOK, Escape =
//       IDCANCEL); clicks reach the owner as OnControlClick.
//   [X] A child ends when its host goes: destroyed with it (WM_DESTROY), or found gone by
//       the check every 250 ms (a host in another process may vanish without a word).
//   [X] What an event handler throws is shown with ShowError and the loop goes on, as the
//       form library's default handler does; nothing unwinds through the system's frames.
// Issues:
//   - Any window that closes ends the message loop; windows asked to close in the same
//     round (the saver's windows on several monitors) all run their close first.
//   - While the user drags a framed window's border, Windows runs its own modal loop:
//     timers and animation pause until the button is released.
//   - Windows must not outlive the platform that made them.
#pragma once

#include <windows.h>
#undef CreateWindow  // a macro for CreateWindowA; it would rename the Platform method

#include <string>
#include <vector>

#include "platform/platform.h"

namespace gd {

// UTF-8 text as the system's wide strings; an invalid byte becomes U+FFFD.
inline std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

class Win32Window;

//-----------------------------------------------------------------------------------------
// [SECTION] Win32Platform
//-----------------------------------------------------------------------------------------
class Win32Platform final : public Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;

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
  bool PasswordRequired() override;
  std::optional<bool> VerifyPassword(NativeWindow window) override;
  void ChangePassword(NativeWindow parent) override;
  void ShowError(const std::string& message) override;
  void Beep() override;
  std::string LastError() const override { return last_error_; }
  bool OpenFolder(const std::string& folder, std::string& error) override;
  char DecimalSeparator() override;

  // The windows list themselves here while they exist.
  void AddWindow(Win32Window* window) { windows_.push_back(window); }
  void RemoveWindow(Win32Window* window);

 private:
  // Closes every child whose host has gone, and lets the others follow their host's size.
  void WatchHosts();
  bool WatchesHosts() const;
  void CloseAllWindows();
  void CloseRequestedWindows();

  std::vector<Win32Window*> windows_;
  std::string last_error_;
  bool quit_ = false;
  double counter_frequency_ = 1;
  double next_host_check_ = 0;
  ScreenPoint last_cursor_;
};

//-----------------------------------------------------------------------------------------
// [SECTION] Win32Window
//-----------------------------------------------------------------------------------------
class Win32Window final : public Window {
 public:
  Win32Window(Win32Platform& platform, const WindowOptions& options, WindowEvents& events);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Makes the native window and its context; false with `error` set when it cannot.
  bool Create(std::string& error);

  void Show() override;
  void Close() override;
  bool IsClosed() const override { return closed_; }
  int ClientWidth() const override;
  int ClientHeight() const override;
  NativeWindow Handle() const override { return reinterpret_cast<NativeWindow>(hwnd_); }
  void MakeCurrent() override;
  void SwapBuffers() override;
  void SetCursorHidden(bool hidden) override { cursor_hidden_ = hidden; }
  std::string RendererName() override;
  bool AddControl(const ControlOptions& options) override;
  void RemoveControl(int id) override;
  bool ControlChecked(int id) const override;
  void SetControlChecked(int id, bool checked) override;
  void FocusControl(int id) override;

  // The dialog keys (Tab, Space, Enter, Escape) of a window with child controls; true when
  // the message was handled.
  bool HandleDialogMessage(MSG& msg);
  double RefreshRate() override;
  bool SetSwapInterval(int interval) override;

  // Called by the platform every few hundred milliseconds for a child window.
  bool WatchesHost() const { return options_.kind == WindowKind::kChild && options_.follow_host; }
  void CheckHost();
  // OnClose once, the native window destroyed, the message loop ended.
  void CloseNow();
  bool CloseRequested() const { return close_requested_ && !closed_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ViewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool CreateView(std::string& error);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  bool HandleInput(UINT message, WPARAM wparam, LPARAM lparam);
  // OnClose and the end of the loop, once; true when this call did it.
  bool FinishClosing();
  // Runs an event of the owner. What it throws must not cross the system's frames: it is
  // shown as the form library's default handler would, and the loop goes on.
  template <typename Event>
  void Notify(Event&& event);
  bool CreateContext(std::string& error);
  void ReleaseContext();
  void ReportSizeIfChanged();

  Win32Platform& platform_;
  WindowOptions options_;
  WindowEvents& events_;
  HWND hwnd_ = nullptr;
  HDC hdc_ = nullptr;
  HGLRC context_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
  bool close_requested_ = false;
  bool cursor_hidden_ = false;
  bool destroying_ = false;  // our destructor: no more events to the owner
  int reported_width_ = -1, reported_height_ = -1;
  int last_width_ = 0, last_height_ = 0;  // kept for after the native window is gone
  bool has_controls_ = false;
  HWND view_ = nullptr;  // a dialog's GL child, under its controls
  HFONT control_font_ = nullptr;
  std::vector<HWND> light_on_dark_;  // controls with white text on black
};

}  // namespace gd
