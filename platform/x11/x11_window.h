// One window of the X11 platform with its own visual, colormap and legacy GLX context.
//
// kNormal     a framed top-level window; the window manager's close button closes it.
// kFullScreen an override-redirect window over the whole screen or over the one monitor
//             the options name, raised, holding the keyboard (so keys reach it with or
//             without a window manager) while no other window covers it: a locker maps
//             its window first and then takes the keyboard.
// kDialog    a fixed-size window centred on the screen, without caption or frame (asked
//             of the window manager through the Motif hints), given the keyboard focus
//             when shown; the window manager's close command closes it.
// kChild      a child of a foreign host window, sized to it; it selects no input (the host,
//             e.g. the XScreenSaver daemon, owns input). With follow_host it resizes with
//             the host and closes when the host is destroyed.
//
// A window must not outlive its platform's use of it: destroy windows before the platform
// (if the platform goes first, the window lets go of its X resources and does nothing more).
// Do not destroy a window from inside its own event handlers; call Close() instead.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/x11/x11_types.h"

namespace gd::x11 {

class X11Platform;

class X11Window final : public Window {
 public:
  // Nothing, with the reason in `error`, when the window cannot be made.
  static std::unique_ptr<X11Window> Create(X11Platform& platform, const WindowOptions& options,
                                           WindowEvents& events, std::string& error);
  ~X11Window() override;

  void Show() override;
  void Close() override { close_requested_ = true; }
  bool IsClosed() const override { return closed_; }
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  NativeWindow Handle() const override { return window_; }
  void MakeCurrent() override;
  void SwapBuffers() override;
  void SetCursorHidden(bool hidden) override;
  std::string RendererName() override;
  double RefreshRate() override;
  bool SetSwapInterval(int interval) override;
  bool FrameWanted() override;

  // For the platform's message loop.
  XWindowId xwindow() const { return window_; }
  XWindowId host() const { return host_; }
  WindowEvents& events() { return events_; }
  bool ReceivesInput() const { return kind_ != WindowKind::kChild; }
  bool ClosePending() const { return close_requested_ && !closed_; }
  void HandleEvent(const XEvent& event);
  void HandleHostEvent(const XEvent& event);
  // The window or its host is gone from the server (found through an X error).
  void LoseWindow(XWindowId which);
  // Runs a pending close: OnClose once, then the window is hidden and the platform quits.
  void DeliverClose();
  void ApplyCursor();
  void GrabKeyboard();
  bool HoldsKeyboard() const {
    return kind_ == WindowKind::kFullScreen && options_.watch_input && shown_ && !closed_ &&
           !covered_;
  }
  // The platform is going away first.
  void Detach();

 private:
  X11Window(X11Platform& platform, const WindowOptions& options, WindowEvents& events);
  bool Build(std::string& error);
  bool FindHost(std::string& error, int& screen);
  void SetWindowManagerHints();
  void SetDialogHints();
  void WaitForMap();
  void Resized(int width, int height);
  void Covered(bool covered);
  int OuterWidth();
  void ReleaseResources();

  X11Platform* platform_;
  Display* display_;
  WindowEvents& events_;
  WindowOptions options_;
  WindowKind kind_;
  XWindowId window_ = 0;
  XWindowId host_ = 0;
  XId colormap_ = 0;
  GLXContextRec* context_ = nullptr;
  int x_ = 0, y_ = 0;  // on the root window, for a window covering a monitor
  int width_ = 0, height_ = 0;
  bool shown_ = false;
  bool close_requested_ = false;
  bool closed_ = false;
  bool window_gone_ = false;
  bool host_gone_ = false;
  bool cursor_hidden_ = false;
  bool covered_ = false;  // fully, by another window
};

}  // namespace gd::x11
