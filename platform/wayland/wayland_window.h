// One window of the Wayland platform: a wl_surface with an xdg_toplevel role, an EGL window
// surface and its own desktop OpenGL context.
//
// kFullScreen covering the output the options' monitor names (Monitor::id is the output's
//             registry name): an overlay-layer surface anchored to its four edges, taking
//             the keyboard when it watches input, where the compositor has the layer shell;
//             else a toplevel fullscreen on it. At the output's pixels: the buffer scale is the
//             output's wl_output.scale, or the compositor's fractional preferred scale
//             through wp_viewporter where offered. It holds an idle inhibitor while the
//             platform's screen-saver flag is off.
// Every window wants a frame only once the compositor has called back for the last one
// (wl_surface.frame); the swap itself never waits for it.
// kDialog     a toplevel of a fixed size (the compositor places it) with a title bar
//             holding its caption and a close button: the compositor's own where it offers
//             xdg-decoration (KWin), else libdecor's (GNOME draws none); the close button
//             closes it as the compositor's close does. Drawn at the largest output scale.
// kNormal     an ordinary toplevel.
// kChild      not on Wayland: there are no foreign windows to draw into.
//
// ClientWidth/ClientHeight and the mouse are in buffer pixels. The compositor's close
// closes the window. Destroy windows before the platform, never from their own handlers.
#pragma once

#include <EGL/egl.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/wayland/wayland_output.h"

struct wl_egl_window;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_fractional_scale_v1_listener;
struct wp_viewport;
struct xdg_surface;
struct xdg_surface_listener;
struct xdg_toplevel;
struct xdg_toplevel_listener;
struct zwp_idle_inhibitor_v1;
struct zwlr_layer_surface_v1;
struct zwlr_layer_surface_v1_listener;
struct wl_array;
struct wl_callback;
struct wl_callback_listener;
struct libdecor;
struct libdecor_configuration;
struct libdecor_frame;
struct libdecor_frame_interface;

namespace gd::wayland {

class WaylandPlatform;

class WaylandWindow final : public Window {
 public:
  // Nothing, with the reason in `error`, when the window cannot be made.
  static std::unique_ptr<WaylandWindow> Create(WaylandPlatform& platform,
                                               const WindowOptions& options, WindowEvents& events,
                                               std::string& error);
  ~WaylandWindow() override;

  void Show() override;
  void Close() override { close_requested_ = true; }
  bool IsClosed() const override { return closed_; }
  int ClientWidth() const override { return buffer_width_; }
  int ClientHeight() const override { return buffer_height_; }
  NativeWindow Handle() const override { return reinterpret_cast<NativeWindow>(surface_); }
  void MakeCurrent() override;
  void SwapBuffers() override;
  void SetCursorHidden(bool hidden) override;
  std::string RendererName() override;
  bool FrameWanted() override;

  // For the platform.
  wl_surface* surface() const { return surface_; }
  WindowEvents& events() { return events_; }
  bool ReceivesInput() const { return options_.watch_input; }
  bool CursorHidden() const { return cursor_hidden_; }
  bool ClosePending() const { return close_requested_ && !closed_; }
  // Runs a pending close: OnClose once, then the surface is unmapped and the platform quits.
  void DeliverClose();
  // The compositor is gone.
  void LoseWindow();
  // The platform is going away first: lets go of everything.
  void Detach();
  // Holds or drops the idle inhibitor (the screen-saver flag's stand-in).
  void SetIdleInhibited(bool inhibited);
  // Buffer pixels per surface unit.
  double Scale() const;
  // Where the window's top-left corner is in the compositor's layout.
  int LayoutX() const { return options_.monitor.x; }
  int LayoutY() const { return options_.monitor.y; }
  // A name for the log: the output's connector, or the title.
  const std::string& Name() const { return name_; }

 private:
  static const xdg_surface_listener kSurfaceListener;
  static const xdg_toplevel_listener kToplevelListener;
  static const wp_fractional_scale_v1_listener kFractionalListener;
  static const zwlr_layer_surface_v1_listener kLayerListener;
  static const wl_callback_listener kFrameListener;
  static libdecor_frame_interface kFrameInterface;
  static void HandleSurfaceConfigure(void* data, xdg_surface*, uint32_t serial);
  static void HandleToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                      wl_array* states);
  static void HandleToplevelClose(void* data, xdg_toplevel*);
  static void HandleConfigureBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
  static void HandleWmCapabilities(void*, xdg_toplevel*, wl_array*) {}
  static void HandlePreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale);
  static void HandleLayerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial,
                                   uint32_t width, uint32_t height);
  static void HandleLayerClosed(void* data, zwlr_layer_surface_v1*);
  static void HandleFrameDone(void* data, wl_callback* callback, uint32_t);
  static void HandleFrameConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
                                   void* data);
  static void HandleFrameClose(libdecor_frame*, void* data);
  static void HandleFrameCommit(libdecor_frame*, void* data);
  static void HandleFrameDismissPopup(libdecor_frame*, const char*, void*) {}

  WaylandWindow(WaylandPlatform& platform, const WindowOptions& options, WindowEvents& events);
  bool Build(std::string& error);
  void SetRole();
  void MakeLayerSurface();
  void MakeDecoratedFrame(libdecor* decor);
  void Configured(int width, int height);
  // Puts the configured size and scale into effect for the next frame.
  void ApplySize();
  // Unmaps the window: its layer surface or toplevel goes, the wl_surface stays.
  void DropRole();
  void ReleaseResources();

  WaylandPlatform* platform_;
  WindowEvents& events_;
  WindowOptions options_;
  std::string name_;
  wl_surface* surface_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  libdecor_frame* frame_ = nullptr;  // the dialog's toplevel and title bar, when decorated
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  zwp_idle_inhibitor_v1* inhibitor_ = nullptr;
  wl_callback* frame_callback_ = nullptr;  // asked for with the last frame, not yet come
  wl_egl_window* egl_window_ = nullptr;
  EGLSurface egl_surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  // The size in surface units (what the compositor configures) and the scale: whole
  // (buffer_scale_) or in 120ths (scale120_, 0 until the compositor prefers one).
  int width_ = 0, height_ = 0;
  int pending_width_ = 0, pending_height_ = 0;
  int buffer_scale_ = 1;
  int scale120_ = 0;
  int buffer_width_ = 0, buffer_height_ = 0;
  SurfaceBuffer told_;              // as last logged
  bool scale_from_output_ = false;  // scale120_ is the output's until the first frame
  bool drawn_ = false;
  bool configured_ = false;
  bool shown_ = false;
  bool close_requested_ = false;
  bool closed_ = false;
  bool gone_ = false;
  bool cursor_hidden_ = false;
};

}  // namespace gd::wayland
