// The Wayland platform: wayland-client for windows and input, EGL for the legacy OpenGL
// contexts, xkbcommon for the keymap, and platform/posix for the clock, waiting,
// termination signals, the instance lock and xdg-open.
//
// [X] Run mode on every output: one surface per wl_output, each with its own EGL context:
//     an overlay-layer surface where the compositor offers zwlr_layer_shell_v1 (panels and
//     notifications stay under it), else an xdg_toplevel fullscreen on the output;
//     GLIMMERDRIFT_WAYLAND_SHELL=xdg asks for the latter everywhere. Outputs plugged in or
//     out while it runs are followed (WatchMonitors).
// [X] Scale: an output's wl_output.scale as the buffer scale; wp_fractional_scale_v1 with
//     wp_viewporter where the compositor offers them. Monitors give their size in the
//     output's pixels and 96 dpi times the scale (fractional from xdg-output).
// [X] Keys through wl_keyboard's keymap, repeated at the compositor's rate; the pointer's
//     motion, buttons and wheel (120 a notch, as on X11). The cursor is hidden over the
//     windows that ask it (and everywhere while ShowCursor's count is below zero).
// [X] The screen-saver flag: while it is "off", every surface holds a zwp_idle_inhibitor_v1;
//     a compositor without the protocol has no flag to read. A full-screen run leaves it
//     alone (the compositor's idle timers lock and power down as set) and ends when the
//     session locks as D-Bus says, or when another client takes the keyboard from its
//     surfaces, as a locker does (EndOnSessionLock).
// [X] A window draws only when the compositor asks for a frame (wl_surface.frame), and,
//     in a full-screen run, not while its output is powered down where the compositor
//     tells (zwlr_output_power_manager_v1, looked at every second).
// [X] The settings dialog decorated: xdg-decoration's title bar where the compositor draws
//     one, else libdecor's plugin (cairo, no toolkit) draws it.
// [X] Single instance per Wayland display: the lock is named after WAYLAND_DISPLAY.
// [X] Errors on stderr, and in the error box lent at construction (X11's, through XWayland).
// Missing: child windows (Wayland has no foreign windows to draw into: -window-id and /p
//     stay X11); the pointer outside the program's surfaces (CursorPos counts from where
//     the pointer first entered one of them).
//
// A lost connection to the compositor closes every window, and the message loop ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/error_box.h"
#include "platform/posix/termination_signals.h"
#include "platform/wayland/wayland_egl.h"
#include "platform/wayland/wayland_keyboard.h"
#include "platform/wayland/wayland_output.h"

struct wl_compositor;
struct wl_display;
struct wl_pointer;
struct wl_pointer_listener;
struct wl_registry;
struct wl_registry_listener;
struct wl_seat;
struct wl_seat_listener;
struct wl_shm;
struct wl_cursor_theme;
struct wl_surface;
struct xdg_wm_base;
struct xdg_wm_base_listener;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct zwp_idle_inhibit_manager_v1;
struct zxdg_output_manager_v1;
struct zwlr_layer_shell_v1;
struct zwlr_output_power_manager_v1;

namespace gd::posix {
class SessionLockWatch;
}
struct libdecor;

namespace gd::wayland {

class WaylandWindow;

// The compositor's global objects the windows use; null where it offers none.
struct Globals {
  wl_compositor* compositor = nullptr;
  xdg_wm_base* wm_base = nullptr;
  wl_seat* seat = nullptr;
  wl_shm* shm = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractional_scale = nullptr;
  zwp_idle_inhibit_manager_v1* idle_inhibit = nullptr;
  zxdg_output_manager_v1* output_manager = nullptr;
  zwlr_layer_shell_v1* layer_shell = nullptr;  // null too when GLIMMERDRIFT_WAYLAND_SHELL=xdg
  zwlr_output_power_manager_v1* output_power = nullptr;
};

class WaylandPlatform final : public Platform, private KeyboardEvents {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names (wayland-0 when unset). Without one
  // the platform still works (clock, lock, signals, stderr errors): connected() is false,
  // the reason in LastError(), and CreateWindow fails with it. Errors also go to `error_box`.
  explicit WaylandPlatform(posix::ErrorBox error_box = nullptr);
  ~WaylandPlatform() override;

  bool connected() const { return display_ != nullptr; }
  // WAYLAND_DISPLAY's value, or the default name.
  const std::string& display_name() const { return display_name_; }

  std::unique_ptr<Window> CreateWindow(const WindowOptions& options, WindowEvents& events) override;
  bool IsWindow(NativeWindow) override { return false; }
  bool ProcessMessages() override;
  void WatchMonitors(MonitorEvents* events) override;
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
  void Beep() override {}
  std::string LastError() const override { return last_error_; }
  bool OpenFolder(const std::string& folder, std::string& error) override;
  char DecimalSeparator() override;

  // For the windows and outputs.
  wl_display* display() const { return display_; }
  const Globals& globals() const { return globals_; }
  const EglDisplay& egl() const { return egl_; }
  // The output with this registry name, or null.
  const WaylandOutput* FindOutput(std::uint32_t name) const;
  // The output is powered down (known only in a full-screen run).
  bool OutputPoweredDown(std::uint32_t name) const;
  // The largest wl_output scale of the outputs (1 without any).
  int LargestScale() const;
  // libdecor's context for decorated dialogs, made at the first; null where it cannot be.
  libdecor* Decorations();
  bool CursorHiddenEverywhere() const { return cursor_count_ < 0; }
  // The screen-saver flag is "off": new surfaces take an idle inhibitor too.
  bool InhibitingIdle() const { return inhibiting_idle_; }
  void Register(WaylandWindow* window) { windows_.push_back(window); }
  void Unregister(WaylandWindow* window);
  // Waits for the compositor's answers until `done` or `seconds` pass; false when the
  // connection broke.
  bool DispatchUntil(const std::function<bool()>& done, double seconds);
  void OutputChanged(WaylandOutput& output);
  // Hides the pointer or shows the arrow over `window`, when the pointer is over it.
  void ApplyCursor(const WaylandWindow& window);

 private:
  static const wl_registry_listener kRegistryListener;
  static const wl_seat_listener kSeatListener;
  static const wl_pointer_listener kPointerListener;
  static const xdg_wm_base_listener kWmBaseListener;
  static void HandleGlobal(void* data, wl_registry*, uint32_t name, const char* interface,
                           uint32_t version);
  static void HandleGlobalRemove(void* data, wl_registry*, uint32_t name);
  static void HandleCapabilities(void* data, wl_seat*, uint32_t capabilities);
  static void HandleSeatName(void*, wl_seat*, const char*) {}
  static void HandlePing(void* data, xdg_wm_base*, uint32_t serial);
  static void HandlePointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface,
                                 int32_t x, int32_t y);
  static void HandlePointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface);
  static void HandlePointerMotion(void* data, wl_pointer*, uint32_t, int32_t x, int32_t y);
  static void HandlePointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                                  uint32_t state);
  static void HandlePointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, int32_t value);
  static void HandlePointerFrame(void*, wl_pointer*) {}
  static void HandlePointerAxisSource(void*, wl_pointer*, uint32_t) {}
  static void HandlePointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
  static void HandlePointerAxisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete);
  static void HandlePointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

  void Connect();
  // The ready outputs as monitors, the one at the layout's top-left first.
  std::vector<Monitor> ReadyMonitors() const;
  void Announce(WaylandOutput& output);
  void AddOutput(wl_registry* registry, uint32_t name, uint32_t version);
  void RemoveOutput(uint32_t name);
  void OnKeyDown(wl_surface* focus, const KeyDown& key) override;
  void OnKeyboardEnter(wl_surface* surface) override;
  void OnKeyboardLeave(wl_surface* surface) override;
  WaylandWindow* FindWindow(const wl_surface* surface) const;
  void PointerMoved(int32_t x, int32_t y, bool report);
  void Wheel(int notches);
  ShiftState HeldModifiers() const;
  bool Pump(double seconds, bool dispatch);
  void ConnectionLost();
  void FollowLock();
  void EndForLock(const std::string& why);
  void DeliverCloses();
  bool ClosePending() const;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  std::string display_name_;
  Globals globals_;
  std::vector<std::unique_ptr<WaylandOutput>> outputs_;
  std::unique_ptr<WaylandKeyboard> keyboard_;
  wl_pointer* pointer_ = nullptr;
  wl_cursor_theme* cursor_theme_ = nullptr;
  wl_surface* cursor_surface_ = nullptr;
  EglDisplay egl_;
  libdecor* decor_ = nullptr;
  bool decor_tried_ = false;
  posix::TerminationSignals signals_;
  posix::ErrorBox error_box_;
  std::vector<WaylandWindow*> windows_;
  std::vector<WaylandWindow*> closing_;  // reused by DeliverCloses
  MonitorEvents* monitor_events_ = nullptr;
  bool initial_outputs_known_ = false;

  // The pointer: the surface it is over, the serial of its entering (for set_cursor), its
  // place there in surface units, and where CursorPos counts from.
  wl_surface* pointer_surface_ = nullptr;
  uint32_t pointer_serial_ = 0;
  double pointer_x_ = 0, pointer_y_ = 0;
  ScreenPoint pointer_layout_;
  std::optional<ScreenPoint> pointer_origin_;
  bool wheel_discrete_ = false;  // this frame's wheel came as notches
  double wheel_rest_ = 0;        // smooth scrolling not yet a notch, in surface units

  int cursor_count_ = 0;
  bool inhibiting_idle_ = false;
  std::unique_ptr<posix::SessionLockWatch> lock_watch_;
  bool ending_for_lock_ = false;
  // A full-screen run: the surface of ours the keyboard left, until it enters another of
  // ours, unless outputs came or went meanwhile; when the outputs' power was last looked at.
  wl_surface* keyboard_left_ = nullptr;
  bool outputs_changed_ = false;
  bool following_ = false;
  double last_power_look_ = 0;
  bool terminating_ = false;
  bool lost_ = false;  // the connection broke
  bool quit_ = false;
  std::string last_error_;
};

}  // namespace gd::wayland
