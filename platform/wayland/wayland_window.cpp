/*
 * Makes one Wayland surface with its role, EGL context and EGL window, and keeps its buffer in
 * step with the size and scale the compositor sends. Build sets everything up without drawing,
 * Show makes the first commit and waits for a configure, and from then on each SwapBuffers commits
 * a frame together with the pending surface state. The event handlers mostly store what they hear:
 * sizes and scales go through ApplySize, and a close is only a flag until DeliverClose runs it.
 * Detach and the destructor share ReleaseResources, and a null platform_ marks a window that has
 * already let go.
 */
#include "platform/wayland/wayland_window.h"

#include <GL/gl.h>
#include <libdecor.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <cmath>

#include "fractional-scale-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "platform/log.h"
#include "platform/wayland/wayland_platform.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace gd::wayland {
namespace {

// How long Show waits for the first configure; after that the window goes on with the size Build
// chose.
constexpr double kConfigureTimeoutSeconds = 2.0;
// Serves both as the toplevels' app id and as the layer surface's namespace.
constexpr const char* kAppId = "glimmerdrift";

}  // namespace

// libwayland keeps the pointer to a listener table and does not copy it, so the tables are static
// members and not locals of Build.
const xdg_surface_listener WaylandWindow::kSurfaceListener = {
    .configure = HandleSurfaceConfigure,
};

// Every event the compositor may send needs a handler, even an empty one: libwayland aborts the
// program when an event meets a null entry.
const xdg_toplevel_listener WaylandWindow::kToplevelListener = {
    .configure = HandleToplevelConfigure,
    .close = HandleToplevelClose,
    .configure_bounds = HandleConfigureBounds,
    .wm_capabilities = HandleWmCapabilities,
};

const wp_fractional_scale_v1_listener WaylandWindow::kFractionalListener = {
    .preferred_scale = HandlePreferredScale,
};

const zwlr_layer_surface_v1_listener WaylandWindow::kLayerListener = {
    .configure = HandleLayerConfigure,
    .closed = HandleLayerClosed,
};

const wl_callback_listener WaylandWindow::kFrameListener = {
    .done = HandleFrameDone,
};

// Not const like the tables above, because libdecor_decorate takes a pointer to a mutable
// interface.
libdecor_frame_interface WaylandWindow::kFrameInterface = {
    .configure = HandleFrameConfigure,
    .close = HandleFrameClose,
    .commit = HandleFrameCommit,
    .dismiss_popup = HandleFrameDismissPopup,
    .reserved0 = nullptr,
    .reserved1 = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .reserved4 = nullptr,
    .reserved5 = nullptr,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
    .reserved8 = nullptr,
    .reserved9 = nullptr,
};

WaylandWindow::WaylandWindow(WaylandPlatform& platform, const WindowOptions& options,
                             WindowEvents& events)
    : platform_(&platform), events_(events), options_(options) {}

// Registers the window only once it is whole. When Build fails, the destructor clears up what was
// made so far, so it has to cope with null members, and it calls Unregister for a window that was
// never registered.
std::unique_ptr<WaylandWindow> WaylandWindow::Create(WaylandPlatform& platform,
                                                     const WindowOptions& options,
                                                     WindowEvents& events, std::string& error) {
  std::unique_ptr<WaylandWindow> window(new WaylandWindow(platform, options, events));
  if (!window->Build(error)) return nullptr;
  platform.Register(window.get());
  return window;
}

// Order matters here: the surface comes first, then its role, then scale objects and inhibitor
// that refer to the surface, and last the EGL window, whose buffer size needs the scale found
// before. Nothing is committed except what libdecor does itself, so the sizes here are first
// guesses that a configure may replace.
bool WaylandWindow::Build(std::string& error) {
  if (options_.kind == WindowKind::kChild) {
    error =
        "a Wayland desktop has no windows of other programs to draw into (-backend x11 "
        "draws into X11 windows)";
    return false;
  }
  const Globals& globals = platform_->globals();
  const WaylandOutput* output = platform_->FindOutput(options_.monitor.id);
  name_ = output != nullptr && !output->connector().empty() ? output->connector() : options_.title;
  if (options_.kind == WindowKind::kFullScreen) {
    // Until the compositor says: the output's size in the layout, at its whole scale.
    if (output != nullptr) {
      const OutputInfo& info = output->info();
      buffer_scale_ = info.scale;
      width_ = SurfaceWidth(info);
      height_ = SurfaceHeight(info);
    } else {
      // With no output found, the size comes from the options' monitor, and from the platform's
      // whole screen for a side that is not positive.
      width_ = options_.monitor.width > 0 ? options_.monitor.width : platform_->ScreenWidth();
      height_ = options_.monitor.height > 0 ? options_.monitor.height : platform_->ScreenHeight();
    }
  } else {
    width_ = options_.width;
    height_ = options_.height;
    // The dialog is sharp on every output it may be shown on, the compositor scaling it
    // down on the others.
    if (options_.kind == WindowKind::kDialog) buffer_scale_ = platform_->LargestScale();
  }
  // wl_egl_window_create refuses a side of zero or less, so an unset size becomes 1 until the
  // compositor configures a real one.
  width_ = width_ > 0 ? width_ : 1;
  height_ = height_ > 0 ? height_ : 1;

  surface_ = wl_compositor_create_surface(globals.compositor);
  // Null for the other kinds, and for a dialog when the platform has no libdecor context; such a
  // dialog falls through to a plain toplevel of fixed size.
  libdecor* decor = options_.kind == WindowKind::kDialog ? platform_->Decorations() : nullptr;
  if (options_.kind == WindowKind::kFullScreen && globals.layer_shell != nullptr) {
    MakeLayerSurface();
  } else if (decor != nullptr) {
    MakeDecoratedFrame(decor);
  } else {
    xdg_surface_ = xdg_wm_base_get_xdg_surface(globals.wm_base, surface_);
    xdg_surface_add_listener(xdg_surface_, &kSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    SetRole();
  }
  // Both protocols are needed: the first tells the fractional scale, the second maps a buffer of
  // that scale onto the surface size. With only one of them the window stays at whole scales.
  if (options_.kind == WindowKind::kFullScreen && globals.fractional_scale != nullptr &&
      globals.viewporter != nullptr) {
    viewport_ = wp_viewporter_get_viewport(globals.viewporter, surface_);
    fractional_ =
        wp_fractional_scale_manager_v1_get_fractional_scale(globals.fractional_scale, surface_);
    wp_fractional_scale_v1_add_listener(fractional_, &kFractionalListener, this);
    if (output != nullptr) {
      // The protocol counts scale in 120ths, so an output scale of 1.25 becomes 150 and 1.5
      // becomes 180. Starting from the output's scale gives the first frame the right buffer
      // without waiting for an event.
      scale120_ = static_cast<int>(std::lround(ScaleOf(output->info()) * 120));
      scale_from_output_ = true;
    }
  }
  // The flag may have been switched before this window existed, so it is taken over here; the
  // inhibitor needs surface_, which exists by now.
  if (platform_->InhibitingIdle()) SetIdleInhibited(true);

  const EglDisplay& egl = platform_->egl();
  context_ = egl.CreateContext(error);
  if (context_ == EGL_NO_CONTEXT) return false;
  const SurfaceBuffer buffer =
      BufferOf(width_, height_, fractional_ ? scale120_ : 0, buffer_scale_);
  buffer_width_ = buffer.width;
  buffer_height_ = buffer.height;
  egl_window_ = wl_egl_window_create(surface_, buffer_width_, buffer_height_);
  egl_surface_ =
      egl_window_ != nullptr
          ? eglCreateWindowSurface(egl.display(), egl.config(),
                                   reinterpret_cast<EGLNativeWindowType>(egl_window_), nullptr)
          : EGL_NO_SURFACE;
  if (egl_surface_ == EGL_NO_SURFACE) {
    error = "cannot create the window's EGL surface (" + EglErrorName(eglGetError()) + ")";
    return false;
  }
  // Scale and viewport destination are pending surface state: they take effect with the next
  // commit, not here.
  wl_surface_set_buffer_scale(surface_, buffer.scale);
  if (buffer.view_width > 0)
    wp_viewport_set_destination(viewport_, buffer.view_width, buffer.view_height);
  return true;
}

// Above every window, panel and notification of the output, anchored to its four edges and
// moved by no panel's exclusive zone.
void WaylandWindow::MakeLayerSurface() {
  const WaylandOutput* output = platform_->FindOutput(options_.monitor.id);
  layer_ = zwlr_layer_shell_v1_get_layer_surface(platform_->globals().layer_shell, surface_,
                                                 output != nullptr ? output->output() : nullptr,
                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kAppId);
  zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
  zwlr_layer_surface_v1_set_anchor(
      layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // A size of 0 by 0 asks the compositor to choose, which the protocol allows only because the
  // surface is anchored to opposite edges on both axes. The answer comes in HandleLayerConfigure.
  zwlr_layer_surface_v1_set_size(layer_, 0, 0);
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
  // Exclusive focus brings the keys to a window that watches input without a click; one that does
  // not watch leaves the keyboard with whoever has it.
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      layer_, options_.watch_input ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                   : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  log::Line("wayland: layer surface on " + name_);
}

// libdecor makes the toplevel and asks the compositor to decorate it, else draws the title
// bar itself; the dialog keeps its size, so no edge resizes it.
void WaylandWindow::MakeDecoratedFrame(libdecor* decor) {
  frame_ = libdecor_decorate(decor, surface_, &kFrameInterface, this);
  libdecor_frame_set_title(frame_, options_.title.c_str());
  libdecor_frame_set_app_id(frame_, kAppId);
  // Equal minimum and maximum fix the content size; the title bar is not counted in it.
  libdecor_frame_set_min_content_size(frame_, width_, height_);
  libdecor_frame_set_max_content_size(frame_, width_, height_);
  libdecor_frame_unset_capabilities(
      frame_,
      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
  libdecor_frame_map(frame_);
  log::Line("wayland: decorated dialog");
}

// Answers with the window's own size whatever the configuration suggests. Committing the state
// with the configuration also acknowledges it, so no separate ack is made as in
// HandleSurfaceConfigure.
void WaylandWindow::HandleFrameConfigure(libdecor_frame* frame,
                                         libdecor_configuration* configuration, void* data) {
  auto* self = static_cast<WaylandWindow*>(data);
  libdecor_state* state = libdecor_state_new(self->width_, self->height_);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  // The zeros keep width_ and height_ and only mark the window as configured, which ends the wait
  // in Show.
  self->Configured(0, 0);
}

void WaylandWindow::HandleFrameClose(libdecor_frame*, void* data) {
  static_cast<WaylandWindow*>(data)->Close();
}

// libdecor asks for this when its title bar has changed: the decoration's parts hang on this
// surface, and their new state shows only once the surface itself is committed.
void WaylandWindow::HandleFrameCommit(libdecor_frame*, void* data) {
  wl_surface_commit(static_cast<WaylandWindow*>(data)->surface_);
}

// Runs between the making of the toplevel and the first commit, so the compositor knows title,
// state and size limits before it sends its first configure.
void WaylandWindow::SetRole() {
  xdg_toplevel_set_title(toplevel_, options_.title.c_str());
  xdg_toplevel_set_app_id(toplevel_, kAppId);
  switch (options_.kind) {
    case WindowKind::kFullScreen: {
      const WaylandOutput* output = platform_->FindOutput(options_.monitor.id);
      // A null output leaves the choice of output to the compositor.
      xdg_toplevel_set_fullscreen(toplevel_, output != nullptr ? output->output() : nullptr);
      log::Line("wayland: fullscreen toplevel on " + name_);
      break;
    }
    case WindowKind::kDialog:
      // A fixed size: tiling compositors float such a window.
      xdg_toplevel_set_min_size(toplevel_, width_, height_);
      xdg_toplevel_set_max_size(toplevel_, width_, height_);
      break;
    default: break;
  }
}

WaylandWindow::~WaylandWindow() {
  if (platform_ != nullptr) platform_->Unregister(this);
  ReleaseResources();
}

// After this the window object may live on with its owner: platform_ is null, so drawing, showing
// and the later destructor find nothing to do. Unregister is not called, since the platform is the
// one going.
void WaylandWindow::Detach() {
  ReleaseResources();
  platform_ = nullptr;
}

// Takes things down in the reverse of their dependence: the EGL surface before the EGL window it
// draws to, and the role, viewport and inhibitor before the wl_surface. Destroying a wl_surface
// that still has its role object is a protocol error. Each member is nulled after its release.
void WaylandWindow::ReleaseResources() {
  if (platform_ == nullptr) return;
  const EGLDisplay display = platform_->egl().display();
  if (display != EGL_NO_DISPLAY) {
    // A context destroyed while current lives on until it is unbound, so it is unbound first.
    if (eglGetCurrentContext() == context_)
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl_surface_ != EGL_NO_SURFACE) eglDestroySurface(display, egl_surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display, context_);
  }
  egl_surface_ = EGL_NO_SURFACE;
  context_ = EGL_NO_CONTEXT;
  if (egl_window_ != nullptr) wl_egl_window_destroy(egl_window_);
  egl_window_ = nullptr;
  SetIdleInhibited(false);
  // A callback left alive could still call HandleFrameDone with a pointer to this window after it
  // is gone.
  if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
  frame_callback_ = nullptr;
  if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  fractional_ = nullptr;
  viewport_ = nullptr;
  DropRole();
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  surface_ = nullptr;
  // The destroy requests only sit in the client's buffer until a flush; with the connection gone
  // there is nobody to send them to.
  if (!gone_ && platform_->display() != nullptr) wl_display_flush(platform_->display());
}

// Called from both DeliverClose and ReleaseResources, so it nulls what it destroys and a second
// call does nothing. The toplevel must go before its xdg_surface, as the protocol demands.
void WaylandWindow::DropRole() {
  if (frame_ != nullptr) libdecor_frame_unref(frame_);
  frame_ = nullptr;
  if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
  if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
  if (xdg_surface_ != nullptr) xdg_surface_destroy(xdg_surface_);
  layer_ = nullptr;
  toplevel_ = nullptr;
  xdg_surface_ = nullptr;
}

// Works once; later calls return at the first line. The first commit carries no buffer: it asks
// for a configure, and a buffer attached before that is acknowledged would be a protocol error.
void WaylandWindow::Show() {
  if (platform_ == nullptr || shown_ || closed_ || gone_) return;
  wl_surface_commit(surface_);
  // Configures that arrive during this wait only store their size, because shown_ is still false;
  // ApplySize below then applies the last one.
  platform_->DispatchUntil([this] { return configured_ || gone_; }, kConfigureTimeoutSeconds);
  shown_ = true;
  ApplySize();
  // Sent even when ApplySize left the buffer as Build made it, so the owner hears a size on every
  // first showing.
  events_.OnResize(buffer_width_, buffer_height_, buffer_width_);
}

// Only remembers the size: a toplevel configure is one part of a sequence that the xdg_surface
// configure ends, and HandleSurfaceConfigure applies it there.
void WaylandWindow::HandleToplevelConfigure(void* data, xdg_toplevel*, int32_t width,
                                            int32_t height, wl_array*) {
  auto* self = static_cast<WaylandWindow*>(data);
  self->pending_width_ = width;
  self->pending_height_ = height;
}

void WaylandWindow::HandleSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto* self = static_cast<WaylandWindow*>(data);
  // The acknowledgement must precede the commit that answers this configure; that commit comes
  // later, with the next swap.
  xdg_surface_ack_configure(surface, serial);
  // A dialog keeps its own size.
  if (self->options_.kind == WindowKind::kDialog)
    self->Configured(0, 0);
  else
    self->Configured(self->pending_width_, self->pending_height_);
}

void WaylandWindow::HandleLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
                                         uint32_t width, uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  static_cast<WaylandWindow*>(data)->Configured(static_cast<int>(width), static_cast<int>(height));
}

// The output went, or the compositor took the surface away: it shows nothing more. The
// saver goes on (the owner drops the window of an output that went).
void WaylandWindow::HandleLayerClosed(void* data, zwlr_layer_surface_v1*) {
  log::Line("wayland: layer surface on " + static_cast<WaylandWindow*>(data)->name_ + " closed");
}

// 0 leaves the size to us: the one we have.
void WaylandWindow::Configured(int width, int height) {
  if (width > 0) width_ = width;
  if (height > 0) height_ = height;
  configured_ = true;
  if (shown_) ApplySize();
}

void WaylandWindow::HandleToplevelClose(void* data, xdg_toplevel*) {
  static_cast<WaylandWindow*>(data)->Close();
}

void WaylandWindow::HandlePreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  auto* self = static_cast<WaylandWindow*>(data);
  // Before its first frame the surface is on no output, and KWin prefers 1 for it then:
  // the output's own scale stands until the surface shows there.
  if (self->scale_from_output_ && !self->drawn_) return;
  // Already in 120ths, so it is kept as it comes: 144 means a scale of 1.2.
  self->scale120_ = static_cast<int>(scale);
  if (self->shown_) self->ApplySize();
}

// A fractional scale wins over the whole one: scale120_ at 180 gives 1.5, and at 0 the result is
// buffer_scale_.
double WaylandWindow::Scale() const {
  return scale120_ > 0 ? scale120_ / 120.0 : buffer_scale_;
}

// Turns size and scale into a buffer, in three stages: surface state is set at every call, the log
// line is written when anything in the buffer's description changed, and the EGL window is resized
// and the owner told only when the pixel size changed. A new viewport over the same pixels thus
// causes no OnResize.
void WaylandWindow::ApplySize() {
  if (platform_ == nullptr || gone_ || closed_) return;
  const bool fractional = scale120_ > 0 && viewport_ != nullptr;
  // Without fractional scaling the whole scale is worked out again from the configured size, since
  // the one from Build was based on the output alone.
  if (!fractional && options_.kind == WindowKind::kFullScreen)
    if (const WaylandOutput* output = platform_->FindOutput(options_.monitor.id))
      buffer_scale_ = CoveringScale(output->info(), width_, height_);
  const SurfaceBuffer buffer = BufferOf(width_, height_, fractional ? scale120_ : 0, buffer_scale_);
  wl_surface_set_buffer_scale(surface_, buffer.scale);
  if (buffer.view_width > 0)
    wp_viewport_set_destination(viewport_, buffer.view_width, buffer.view_height);
  if (buffer == told_) return;
  told_ = buffer;
  log::Line("wayland: buffer " + std::to_string(buffer.width) + "x" +
            std::to_string(buffer.height) +
            (buffer.view_width > 0 ? ", viewport " + std::to_string(buffer.view_width) + "x" +
                                         std::to_string(buffer.view_height)
                                   : " at scale " + std::to_string(buffer.scale)) +
            " on " + name_);
  if (buffer.width == buffer_width_ && buffer.height == buffer_height_) return;
  buffer_width_ = buffer.width;
  buffer_height_ = buffer.height;
  // Scale and viewport set above wait for a commit, which the next swap makes; no commit is made
  // here, so the old frame stays up until then.
  wl_egl_window_resize(egl_window_, buffer_width_, buffer_height_, 0, 0);
  if (shown_) events_.OnResize(buffer_width_, buffer_height_, buffer_width_);
}

// The presence of inhibitor_ is the only record of the state: asking for what already holds
// returns at once, so the dropping branch always has an inhibitor to destroy. Where the compositor
// offers no manager, a request to inhibit has no effect.
void WaylandWindow::SetIdleInhibited(bool inhibited) {
  if (platform_ == nullptr || gone_ || inhibited == (inhibitor_ != nullptr)) return;
  zwp_idle_inhibit_manager_v1* manager = platform_->globals().idle_inhibit;
  if (inhibited && manager != nullptr && surface_ != nullptr) {
    inhibitor_ = zwp_idle_inhibit_manager_v1_create_inhibitor(manager, surface_);
    log::Line("idle-inhibit: on " + Name());
  } else if (!inhibited) {
    zwp_idle_inhibitor_v1_destroy(inhibitor_);
    inhibitor_ = nullptr;
    log::Line("idle-inhibit: off " + Name());
  }
}

// Sets gone_ before asking for the close, so DeliverClose still tells the owner and quits the
// platform but sends nothing more to the compositor.
void WaylandWindow::LoseWindow() {
  gone_ = true;
  Close();
}

// Closing is split from Close so that a compositor event or a handler can ask for it without the
// window being taken down beneath it.
void WaylandWindow::DeliverClose() {
  if (!ClosePending()) return;
  // Set before OnClose: if the handler calls Close or comes back here, ClosePending is already
  // false and OnClose does not run twice.
  closed_ = true;
  events_.OnClose();
  // A detached window still tells its owner of the close, but has no platform left to quit.
  if (platform_ == nullptr) return;
  if (!gone_ && surface_ != nullptr) {
    SetIdleInhibited(false);
    // The role goes, so the compositor takes the window off the screen at once. Not a null
    // buffer: mutter keeps such a window as a hidden one and gives it the focus, which no
    // window then has after the saver.
    DropRole();
    // Without the flush the request to remove the window could wait in the client's buffer.
    wl_display_flush(platform_->display());
  }
  platform_->Quit();
}

void WaylandWindow::MakeCurrent() {
  if (platform_ == nullptr || egl_surface_ == EGL_NO_SURFACE) return;
  const EGLDisplay display = platform_->egl().display();
  // Both are compared, since a context can be current with another surface. When nothing changed,
  // the calls below are skipped.
  if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == egl_surface_) return;
  eglMakeCurrent(display, egl_surface_, egl_surface_, context_);
  // A swap must never wait for the compositor's frame callback: a window it does not show
  // (an output switched off) would get none and stop the one message loop of all windows.
  eglSwapInterval(display, 0);
}

// The swap commits the surface, and the frame asked for with it.
void WaylandWindow::SwapBuffers() {
  // A closed window has no role left to show a buffer in.
  if (platform_ == nullptr || gone_ || closed_ || egl_surface_ == EGL_NO_SURFACE) return;
  // At most one callback is outstanding: a swap made before the last one came back asks for no
  // second. The request must precede the swap, whose commit carries it.
  if (frame_callback_ == nullptr) {
    frame_callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_callback_, &kFrameListener, this);
  }
  eglSwapBuffers(platform_->egl().display(), egl_surface_);
  // From here on HandlePreferredScale believes the compositor's scale over the output's.
  drawn_ = true;
}

// False from a swap until HandleFrameDone, which paces drawing to the compositor. A powered-down
// output wants no frames even with no callback outstanding.
bool WaylandWindow::FrameWanted() {
  return frame_callback_ == nullptr &&
         (platform_ == nullptr || !platform_->OutputPoweredDown(options_.monitor.id));
}

void WaylandWindow::HandleFrameDone(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<WaylandWindow*>(data);
  // A callback fires once and is then useless, so it is destroyed here; clearing the member lets
  // FrameWanted say yes and the next swap ask again.
  wl_callback_destroy(callback);
  if (self->frame_callback_ == callback) self->frame_callback_ = nullptr;
}

void WaylandWindow::SetCursorHidden(bool hidden) {
  // Stored first, so CursorHidden() already gives the new value when ApplyCursor runs.
  cursor_hidden_ = hidden;
  if (platform_ != nullptr) platform_->ApplyCursor(*this);
}

std::string WaylandWindow::RendererName() {
  // glGetString answers only with a current context and gives null otherwise, which becomes an
  // empty name. The context stays current afterwards.
  MakeCurrent();
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name != nullptr ? name : "";
}

}  // namespace gd::wayland
