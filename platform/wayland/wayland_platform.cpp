/*
 * Runs one Wayland connection for the program: binds the globals, tracks outputs and windows, and
 * turns seat events into window events. The constructor connects and learns the first outputs.
 * After that WaitForMessages reads without running handlers, while ProcessMessages runs them,
 * sends key repeats, looks for a session lock and delivers closes last. Outputs are found by their
 * registry name and windows by their wl_surface, looked up again for each event because handlers
 * may drop windows. Once the connection is lost, lost_ stays set and it is not read again.
 */
#include "platform/wayland/wayland_platform.h"

#include <libdecor.h>
#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "platform/log.h"
#include "platform/posix/fd_wait.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/open_folder.h"
#include "platform/posix/session_lock.h"
#include "platform/posix/user_locale.h"
#include "platform/wayland/wayland_window.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-output-power-management-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace gd::wayland {
namespace {

constexpr double kConnectSeconds = 2.0;
constexpr int kCursorSize = 24;
// Also the divisor HandlePointerAxis uses to turn a run of small scroll values into notches.
constexpr double kWheelNotch = 10.0;  // surface units a smooth scroll counts as one notch
constexpr int kWheelDelta = 120;
// How long a folder opener may take to fail before it counts as showing the folder.
constexpr double kOpenerPatienceSeconds = 2;
// The least time between two looks at the outputs' power, and so the longest WaitForMessages
// sleeps while following a lock with the power manager present.
constexpr double kPowerLookSeconds = 1;

// The layer shell unless the user asks for fullscreen toplevels.
bool LayerShellWanted() {
  // Only the exact value "xdg" turns the layer shell off; unset or anything else keeps it.
  const char* shell = std::getenv("GLIMMERDRIFT_WAYLAND_SHELL");
  return shell == nullptr || std::strcmp(shell, "xdg") != 0;
}

bool DialogsDisabled() {
  const char* value = std::getenv("GLIMMERDRIFT_NO_DIALOGS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// Binds at the lower of the two versions: asking for more than is offered is a protocol error, and
// more than `wanted` could bring events the listeners do not handle. A seat offered at 9 and
// wanted at 7 is bound at 7. The cast is unchecked, so `interface` must be T's own.
template <class T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

const wl_registry_listener WaylandPlatform::kRegistryListener = {
    .global = HandleGlobal,
    .global_remove = HandleGlobalRemove,
};

const wl_seat_listener WaylandPlatform::kSeatListener = {
    .capabilities = HandleCapabilities,
    .name = HandleSeatName,
};

// libwayland aborts when an event arrives for which the listener has no function, so events that
// need no action are listed as well.
const wl_pointer_listener WaylandPlatform::kPointerListener = {
    .enter = HandlePointerEnter,
    .leave = HandlePointerLeave,
    .motion = HandlePointerMotion,
    .button = HandlePointerButton,
    .axis = HandlePointerAxis,
    .frame = HandlePointerFrame,
    .axis_source = HandlePointerAxisSource,
    .axis_stop = HandlePointerAxisStop,
    .axis_discrete = HandlePointerAxisDiscrete,
    .axis_value120 = HandlePointerAxisValue120,
};

const xdg_wm_base_listener WaylandPlatform::kWmBaseListener = {
    .ping = HandlePing,
};

//-----------------------------------------------------------------------------------------
// Connecting
//-----------------------------------------------------------------------------------------
WaylandPlatform::WaylandPlatform(posix::ErrorBox error_box) : error_box_(error_box) {
  // Kept for messages and for the instance lock; wl_display_connect(nullptr) reads the environment
  // for itself.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  display_name_ = name != nullptr && name[0] != '\0' ? name : "wayland-0";
  Connect();
}

// On failure display_ is left null and last_error_ says why. Other methods test display_ before
// they use the connection.
void WaylandPlatform::Connect() {
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) {
    last_error_ =
        "no Wayland compositor answers at \"" + display_name_ + "\" (" + std::strerror(errno) + ")";
    return;
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals, then the outputs' properties, then what xdg-output adds to them.
  for (int round = 0; round < 3; ++round) {
    // The output manager may be announced after the outputs, so they are asked for their logical
    // place only when the first round has brought all globals.
    if (round == 1)
      for (const auto& output : outputs_) output->WatchLogical(globals_.output_manager);
    // A broken connection only ends the rounds here; the check below turns it into an error.
    if (wl_display_roundtrip(display_) < 0) break;
  }
  // Only the compositor and xdg-shell are indispensable. The other globals may stay null and are
  // tested where they are used.
  if (wl_display_get_error(display_) != 0 || globals_.compositor == nullptr ||
      globals_.wm_base == nullptr) {
    last_error_ = "the Wayland compositor at \"" + display_name_ + "\" " +
                  (wl_display_get_error(display_) != 0 ? "broke the connection"
                                                       : "offers no xdg-shell windows");
    wl_display_disconnect(display_);
    display_ = nullptr;
    registry_ = nullptr;
    globals_ = {};
    outputs_.clear();
    return;
  }
  // Set last: until now OutputChanged ignored the outputs and AddOutput left WatchLogical to the
  // loop above.
  initial_outputs_known_ = true;
}

WaylandPlatform::~WaylandPlatform() {
  // CreateWindow gives the windows to its caller, so they may outlive the platform; they are cut
  // loose while the connection still exists.
  for (WaylandWindow* window : windows_) window->Detach();
  windows_.clear();
  if (display_ == nullptr) return;
  // From here on, objects made from a global go before that global, and the registry goes after
  // them.
  if (decor_ != nullptr) libdecor_unref(decor_);
  keyboard_.reset();
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
  if (cursor_theme_ != nullptr) wl_cursor_theme_destroy(cursor_theme_);
  outputs_.clear();
  if (globals_.output_manager != nullptr) zxdg_output_manager_v1_destroy(globals_.output_manager);
  if (globals_.layer_shell != nullptr) {
    // The layer shell got its destroy request in a later version; for an older one only the
    // client's proxy can be freed.
    if (zwlr_layer_shell_v1_get_version(globals_.layer_shell) >=
        ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
      zwlr_layer_shell_v1_destroy(globals_.layer_shell);
    else
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(globals_.layer_shell));
  }
  if (globals_.idle_inhibit != nullptr) zwp_idle_inhibit_manager_v1_destroy(globals_.idle_inhibit);
  if (globals_.output_power != nullptr) zwlr_output_power_manager_v1_destroy(globals_.output_power);
  if (globals_.fractional_scale != nullptr)
    wp_fractional_scale_manager_v1_destroy(globals_.fractional_scale);
  if (globals_.viewporter != nullptr) wp_viewporter_destroy(globals_.viewporter);
  if (globals_.seat != nullptr) wl_seat_destroy(globals_.seat);
  if (globals_.shm != nullptr) wl_shm_destroy(globals_.shm);
  if (globals_.wm_base != nullptr) xdg_wm_base_destroy(globals_.wm_base);
  if (globals_.compositor != nullptr) wl_compositor_destroy(globals_.compositor);
  wl_registry_destroy(registry_);
  // EGL was opened on this display and has to be closed before the connection is.
  egl_.Close();
  // Sends the destroy requests still sitting in the buffer.
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

// Called once for each global, both while connecting and later when one appears, such as a monitor
// plugged in.
void WaylandPlatform::HandleGlobal(void* data, wl_registry* registry, uint32_t name,
                                   const char* interface, uint32_t version) {
  auto* self = static_cast<WaylandPlatform*>(data);
  Globals& g = self->globals_;
  const auto is = [interface](const wl_interface& wanted) {
    return std::strcmp(interface, wanted.name) == 0;
  };
  if (is(wl_compositor_interface)) {
    g.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (is(xdg_wm_base_interface)) {
    g.wm_base = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
    // The listener has to be there at once, since pings may come at any time.
    xdg_wm_base_add_listener(g.wm_base, &kWmBaseListener, self);
  } else if (is(wl_seat_interface) && g.seat == nullptr) {
    // Only the first seat is used. Version 7 matters to the wheel: from version 8 on wl_pointer
    // sends axis_value120 in place of axis_discrete, from which HandlePointerAxisDiscrete takes
    // its notches.
    g.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 7);
    wl_seat_add_listener(g.seat, &kSeatListener, self);
  } else if (is(wl_shm_interface)) {
    g.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (is(wp_viewporter_interface)) {
    g.viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (is(wp_fractional_scale_manager_v1_interface)) {
    g.fractional_scale = Bind<wp_fractional_scale_manager_v1>(
        registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (is(zwp_idle_inhibit_manager_v1_interface)) {
    g.idle_inhibit = Bind<zwp_idle_inhibit_manager_v1>(
        registry, name, &zwp_idle_inhibit_manager_v1_interface, version, 1);
  } else if (is(zxdg_output_manager_v1_interface)) {
    g.output_manager =
        Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
  } else if (is(zwlr_layer_shell_v1_interface) && LayerShellWanted()) {
    // Stays null when the user asked for xdg-shell, just as with a compositor that has no layer
    // shell.
    g.layer_shell =
        Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
  } else if (is(zwlr_output_power_manager_v1_interface)) {
    g.output_power = Bind<zwlr_output_power_manager_v1>(
        registry, name, &zwlr_output_power_manager_v1_interface, version, 1);
  } else if (is(wl_output_interface)) {
    self->AddOutput(registry, name, version);
  }
}

void WaylandPlatform::HandleGlobalRemove(void* data, wl_registry*, uint32_t name) {
  // The name may be that of any global; RemoveOutput ignores those that are not outputs.
  static_cast<WaylandPlatform*>(data)->RemoveOutput(name);
}

void WaylandPlatform::HandlePing(void*, xdg_wm_base* base, uint32_t serial) {
  // A client that leaves pings unanswered may be treated as hung. The answer goes out only when
  // events are dispatched, so handlers should not block for long.
  xdg_wm_base_pong(base, serial);
}

//-----------------------------------------------------------------------------------------
// Outputs
//-----------------------------------------------------------------------------------------
void WaylandPlatform::AddOutput(wl_registry* registry, uint32_t name, uint32_t version) {
  auto* output = Bind<wl_output>(registry, name, &wl_output_interface, version, 4);
  outputs_.push_back(std::make_unique<WaylandOutput>(*this, output, name));
  // Tells FollowLock that a keyboard leave in this round may come from the change of outputs.
  outputs_changed_ = true;
  // While connecting, the manager may not be known yet and Connect does this instead.
  if (initial_outputs_known_) outputs_.back()->WatchLogical(globals_.output_manager);
}

void WaylandPlatform::RemoveOutput(uint32_t name) {
  const auto found = std::find_if(outputs_.begin(), outputs_.end(),
                                  [name](const auto& output) { return output->name() == name; });
  if (found == outputs_.end()) return;
  // Taken out of the list before the handler runs: a handler that calls Monitors() no longer sees
  // the output, while the object lives on to the end of this method.
  const std::unique_ptr<WaylandOutput> output = std::move(*found);
  outputs_.erase(found);
  outputs_changed_ = true;
  log::Line("wayland: output " + output->connector() + " gone");
  // An output that was never told of goes silently, for its owner would not know the id.
  if (output->announced && monitor_events_ != nullptr)
    monitor_events_->OnMonitorRemoved(MonitorOf(output->info(), name, false));
}

// An output is told of once, either in Monitors() or to the MonitorEvents, whichever comes
// first after it is ready: the owner of the windows never misses one nor hears of one twice.
void WaylandPlatform::OutputChanged(WaylandOutput& output) {
  if (!initial_outputs_known_) return;
  // Announce does nothing while the output is not ready or nobody listens, so each later done
  // event tries again.
  if (!output.announced) {
    Announce(output);
    return;
  }
  // A new mode or scale of an output told of: its window follows.
  Monitor monitor = MonitorOf(output.info(), output.name(), output.told.primary);
  // A done event often changes nothing a Monitor shows. `primary` was carried over from what was
  // told, so it cannot make the two differ.
  if (!output.ready() || monitor == output.told) return;
  // Recorded even when nobody listens, so the next comparison starts from this state.
  output.told = monitor;
  log::Line("wayland: output " + output.connector() + " changed to " +
            std::to_string(monitor.width) + "x" + std::to_string(monitor.height) + " at " +
            std::to_string(monitor.dpi) + " dpi");
  if (monitor_events_ != nullptr) monitor_events_->OnMonitorChanged(monitor);
}

void WaylandPlatform::Announce(WaylandOutput& output) {
  // Without a listener the output is not marked, which leaves it for Monitors() or a later
  // WatchMonitors to tell of.
  if (output.announced || !output.ready() || monitor_events_ == nullptr) return;
  // Marked before the handler is called, so events dispatched from inside it cannot announce the
  // output again.
  output.announced = true;
  // An output that is added later is never told of as the primary one.
  const Monitor monitor = MonitorOf(output.info(), output.name(), false);
  output.told = monitor;
  log::Line("wayland: output " + output.connector() + " added " + std::to_string(monitor.width) +
            "x" + std::to_string(monitor.height) + "+" + std::to_string(monitor.x) + "+" +
            std::to_string(monitor.y));
  monitor_events_->OnMonitorAdded(monitor);
}

void WaylandPlatform::WatchMonitors(MonitorEvents* events) {
  monitor_events_ = events;
  // Catches up on outputs that became ready before there was a listener; those already given out
  // by Monitors() are skipped.
  for (const auto& output : outputs_) Announce(*output);
}

// The largest whole scale, not a fractional one, and 1 when there is no output.
int WaylandPlatform::LargestScale() const {
  int scale = 1;
  for (const auto& output : outputs_) scale = std::max(scale, output->info().scale);
  return scale;
}

const WaylandOutput* WaylandPlatform::FindOutput(std::uint32_t name) const {
  if (name == 0) return nullptr;
  for (const auto& output : outputs_)
    if (output->name() == name) return output.get();
  return nullptr;
}

// Gives the outputs that are ready, in layout order, the first of them marked as primary.
std::vector<Monitor> WaylandPlatform::ReadyMonitors() const {
  std::vector<const WaylandOutput*> ready;
  for (const auto& output : outputs_)
    if (output->ready()) ready.push_back(output.get());
  // Wayland names no primary output: the one at the layout's top-left comes first.
  std::sort(ready.begin(), ready.end(), [](const WaylandOutput* a, const WaylandOutput* b) {
    // Compares x first and y only on a tie: an output at (0, 1080) comes before one at (1920, 0).
    return std::pair(a->info().x, a->info().y) < std::pair(b->info().x, b->info().y);
  });
  std::vector<Monitor> monitors;
  for (const WaylandOutput* output : ready)
    monitors.push_back(MonitorOf(output->info(), output->name(), monitors.empty()));
  // Callers thus get at least one entry; with no output ready it is a monitor of size 0 x 0 at 96
  // dpi.
  if (monitors.empty()) monitors.push_back(Monitor{0, 0, 0, 0, 96, true});
  return monitors;
}

// Handing an output out here counts as telling of it. One that is not ready is left unmarked and
// reaches the MonitorEvents later.
std::vector<Monitor> WaylandPlatform::Monitors() {
  std::vector<Monitor> monitors = ReadyMonitors();
  for (const auto& output : outputs_)
    for (const Monitor& monitor : monitors)
      if (monitor.id == output->name()) {
        output->announced = true;
        // Keeps the monitor as given out, `primary` included, for OutputChanged to compare with.
        output->told = monitor;
      }
  return monitors;
}

// Measured from the layout's origin, so it is 0 while no output is ready.
int WaylandPlatform::ScreenWidth() {
  int right = 0;
  for (const Monitor& monitor : ReadyMonitors()) right = std::max(right, monitor.x + monitor.width);
  return right;
}

int WaylandPlatform::ScreenHeight() {
  int bottom = 0;
  for (const Monitor& monitor : ReadyMonitors())
    bottom = std::max(bottom, monitor.y + monitor.height);
  return bottom;
}

//-----------------------------------------------------------------------------------------
// Windows and messages
//-----------------------------------------------------------------------------------------
std::unique_ptr<Window> WaylandPlatform::CreateWindow(const WindowOptions& options,
                                                      WindowEvents& events) {
  if (display_ == nullptr) return nullptr;  // LastError() says why
  std::string error;
  // EGL is opened here and not in Connect, so a platform that shows no window does without it.
  if (!egl_.Open(display_, error)) {
    last_error_ = error;
    return nullptr;
  }
  std::unique_ptr<WaylandWindow> window = WaylandWindow::Create(*this, options, events, error);
  // A null result comes with its reason in LastError(), as on the other ways out.
  if (window == nullptr) last_error_ = error;
  return window;
}

namespace {

// Not const, because libdecor_new takes a plain pointer.
libdecor_interface decor_interface = {
    .error =
        [](libdecor*, libdecor_error, const char* message) {
          log::Line(std::string("error: window decorations: ") + message);
        },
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

}  // namespace

// Tries once only: a failed libdecor_new is not repeated, and callers must be ready for null.
libdecor* WaylandPlatform::Decorations() {
  if (!decor_tried_ && display_ != nullptr && !lost_) {
    decor_tried_ = true;
    decor_ = libdecor_new(display_, &decor_interface);
  }
  return decor_;
}

// Removes the pointers through which later events would reach a window that is going. It needs
// window->surface() to still return the surface, since the keyboard focus and the pointer are
// matched by it.
void WaylandPlatform::Unregister(WaylandWindow* window) {
  std::erase(windows_, window);
  std::erase(closing_, window);
  if (keyboard_ != nullptr) keyboard_->Forget(window->surface());
  if (pointer_surface_ == window->surface() && window->surface() != nullptr)
    pointer_surface_ = nullptr;
}

// Null is an ordinary result: events may name a surface of the window decorations or one that is
// already gone.
WaylandWindow* WaylandPlatform::FindWindow(const wl_surface* surface) const {
  if (surface == nullptr) return nullptr;
  for (WaylandWindow* window : windows_)
    if (window->surface() == surface) return window;
  return nullptr;
}

bool WaylandPlatform::ProcessMessages() {
  // Acts on a termination signal once. The windows are asked to close first, and DeliverCloses
  // below passes that on before this call returns false.
  if (!terminating_ && signals_.Requested()) {
    terminating_ = true;
    for (WaylandWindow* window : windows_) window->Close();
    Quit();
  }
  // Zero seconds: takes what is there without waiting and runs its handlers.
  if (display_ != nullptr && !Pump(0, true)) ConnectionLost();
  const std::optional<double> repeat =
      keyboard_ != nullptr ? keyboard_->NextRepeat() : std::nullopt;
  if (repeat && *repeat <= Now()) {
    // A handler that held the loop (the dialog waiting for a file manager) may have left
    // the key's release unread: read it before repeating the key.
    if (display_ != nullptr && !Pump(0, true)) ConnectionLost();
    // Tested again because the events just read may have taken the keyboard from the seat. Repeat
    // looks at the due time afresh and sends nothing if the release was among them.
    if (keyboard_ != nullptr) keyboard_->Repeat(Now());
  }
  // Comes before DeliverCloses, so windows closed because of a lock hear of it in this same call.
  FollowLock();
  DeliverCloses();
  return !quit_;
}

// Reads what the compositor sent, waiting up to `seconds` for the first of it (or for a
// termination signal); with `dispatch`, runs the handlers of everything queued.
bool WaylandPlatform::Pump(double seconds, bool dispatch) {
  if (lost_) return false;
  // libwayland refuses to prepare a read while events are queued undispatched, so the queue is
  // emptied first, or the call ends when it may not dispatch.
  while (wl_display_prepare_read(display_) != 0) {
    if (!dispatch) return true;  // events are waiting already
    if (wl_display_dispatch_pending(display_) < 0) return false;
  }
  // EAGAIN only means the socket is full: the rest goes out with a later flush. Another error
  // means the connection is broken. A prepared read that is not carried out has to be cancelled,
  // here and below.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    return false;
  }
  const int fd = wl_display_get_fd(display_);
  // The signal and D-Bus descriptors only serve to cut a wait short, so a call that does not wait
  // leaves them out.
  const std::array<int, 2> bus =
      lock_watch_ != nullptr && seconds > 0 ? lock_watch_->Fds() : std::array{-1, -1};
  // Events are read only if the Wayland socket is the one that became ready; after a timeout, a
  // signal or D-Bus traffic the read is cancelled.
  if (posix::WaitReadable({fd, seconds > 0 ? signals_.WakeFd() : -1, bus[0], bus[1]}, seconds) ==
      fd) {
    if (wl_display_read_events(display_) < 0) return false;
  } else {
    wl_display_cancel_read(display_);
  }
  // Without `dispatch` the events just read stay queued for the next ProcessMessages.
  return !dispatch || wl_display_dispatch_pending(display_) >= 0;
}

bool WaylandPlatform::DispatchUntil(const std::function<bool()>& done, double seconds) {
  const double deadline = Now() + seconds;
  while (!done()) {
    const double remaining = deadline - Now();
    // Running out of time returns true as long as the connection stands, so true does not say that
    // done() holds; a caller who needs that must check.
    if (remaining <= 0) return !lost_;
    // Waits in slices of at most 50 ms, so done() is asked again even when the compositor sends
    // nothing.
    if (!Pump(std::min(remaining, 0.05), true)) {
      ConnectionLost();
      return false;
    }
  }
  return true;
}

void WaylandPlatform::ConnectionLost() {
  // Several callers may notice the same loss; the windows are told once.
  if (lost_) return;
  lost_ = true;
  const int code = display_ != nullptr ? wl_display_get_error(display_) : 0;
  // libwayland may hold no error code when the other end just went away, and EPIPE then gives the
  // text.
  log::Line("error: the Wayland compositor is gone (" +
            std::string(std::strerror(code != 0 ? code : EPIPE)) + ")");
  for (WaylandWindow* window : windows_) window->LoseWindow();
}

bool WaylandPlatform::ClosePending() const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [](const WaylandWindow* window) { return window->ClosePending(); });
}

void WaylandPlatform::DeliverCloses() {
  // OnClose handlers may make or drop windows: work from a copy, checking each is alive.
  closing_.assign(windows_.begin(), windows_.end());
  // Goes by index because Unregister may erase from closing_ while a handler runs, which would
  // invalidate an iterator.
  for (std::size_t i = 0; i < closing_.size(); ++i) {
    WaylandWindow* window = closing_[i];
    // A window dropped by an earlier handler is no longer in windows_, and its pointer must not be
    // followed.
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end())
      window->DeliverClose();
  }
}

void WaylandPlatform::WaitForMessages(double seconds) {
  // Something is waiting for ProcessMessages, so there must be no sleep. A signal already taken up
  // no longer counts, and the windows can go on waiting normally while they end.
  if (quit_ || ClosePending() || (!terminating_ && signals_.Requested())) return;
  // Shortens the wait to the next key repeat: with one second asked for and a repeat due in 0.04,
  // it waits 0.04.
  if (keyboard_ != nullptr)
    if (const std::optional<double> next = keyboard_->NextRepeat())
      seconds = std::min(seconds, *next - Now());
  // Wakes in time for FollowLock's next look at the outputs' power.
  if (following_ && globals_.output_power != nullptr)
    seconds = std::min(seconds, last_power_look_ + kPowerLookSeconds - Now());
  // A repeat or a power look that is overdue makes the remaining time zero or negative.
  if (seconds <= 0) return;
  // With no connection to listen to, a termination signal or D-Bus traffic can still end the wait.
  if (display_ == nullptr || lost_) {
    const std::array<int, 2> bus = lock_watch_ != nullptr ? lock_watch_->Fds() : std::array{-1, -1};
    posix::WaitReadable({signals_.WakeFd(), bus[0], bus[1]}, seconds);
  } else if (!Pump(seconds, false)) {
    ConnectionLost();
  }
}

void WaylandPlatform::Sleep(int milliseconds) {
  // Requests made so far would otherwise sit in the client's buffer for the whole sleep. No events
  // are read meanwhile.
  if (display_ != nullptr && !lost_) wl_display_flush(display_);
  posix::SleepMilliseconds(milliseconds);  // a signal may end it early
}

// The same clock HandleKey stamps key presses with, so the repeat times can be compared with it.
double WaylandPlatform::Now() {
  return posix::MonotonicSeconds();
}

//-----------------------------------------------------------------------------------------
// Input
//-----------------------------------------------------------------------------------------
void WaylandPlatform::HandleCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto* self = static_cast<WaylandPlatform*>(data);
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  // This event also comes when nothing has changed; only a difference is logged.
  if (keyboard != (self->keyboard_ != nullptr) || pointer != (self->pointer_ != nullptr))
    log::Line(std::string("wayland: seat with") + (keyboard ? " keyboard" : "") +
              (pointer ? " pointer" : "") + (keyboard || pointer ? "" : " no input"));
  // An existing keyboard is kept when the capabilities are sent again, so its keymap and focus
  // survive.
  if (keyboard && self->keyboard_ == nullptr) {
    self->keyboard_ = std::make_unique<WaylandKeyboard>(wl_seat_get_keyboard(seat),
                                                        static_cast<KeyboardEvents&>(*self));
  } else if (!keyboard) {
    self->keyboard_.reset();
  }
  if (pointer && self->pointer_ == nullptr) {
    self->pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(self->pointer_, &kPointerListener, self);
  } else if (!pointer && self->pointer_ != nullptr) {
    wl_pointer_destroy(self->pointer_);
    self->pointer_ = nullptr;
    // No leave event will come from a destroyed pointer, so the surface is forgotten here.
    self->pointer_surface_ = nullptr;
  }
}

// One press may give both calls, OnKeyDown first and then OnKeyPress. A key without a virtual-key
// code can still give its character.
void WaylandPlatform::OnKeyDown(wl_surface* focus, const KeyDown& key) {
  WaylandWindow* window = FindWindow(focus);
  if (window == nullptr || !window->ReceivesInput() || window->IsClosed()) return;
  if (key.key != 0) window->events().OnKeyDown(key.key, key.shift);
  // The handler may have let the window go.
  if (key.character && FindWindow(focus) == window) window->events().OnKeyPress(*key.character);
}

void WaylandPlatform::HandlePointerEnter(void* data, wl_pointer*, uint32_t serial,
                                         wl_surface* surface, int32_t x, int32_t y) {
  auto* self = static_cast<WaylandPlatform*>(data);
  self->pointer_surface_ = surface;
  // wl_pointer.set_cursor is only honoured with the serial of the latest enter event, so
  // ApplyCursor uses this one.
  self->pointer_serial_ = serial;
  // Records the place without an OnMouseMove.
  self->PointerMoved(x, y, false);
  // On entering a surface the cursor's image is undefined until the client sets one.
  if (const WaylandWindow* window = self->FindWindow(surface)) self->ApplyCursor(*window);
}

void WaylandPlatform::HandlePointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  // The last place is kept, so CursorPos does not jump when the pointer leaves.
  static_cast<WaylandPlatform*>(data)->pointer_surface_ = nullptr;
}

void WaylandPlatform::HandlePointerMotion(void* data, wl_pointer*, uint32_t, int32_t x, int32_t y) {
  static_cast<WaylandPlatform*>(data)->PointerMoved(x, y, true);
}

// Where CursorPos counts from is the pointer's first place over a window of ours: before
// that the platform cannot know where it is, and its coming into view is no movement.
void WaylandPlatform::PointerMoved(int32_t x, int32_t y, bool report) {
  // Wayland's fixed-point numbers count in 256ths of a surface unit: 25728 is 100.5.
  pointer_x_ = wl_fixed_to_double(x);
  pointer_y_ = wl_fixed_to_double(y);
  WaylandWindow* window = FindWindow(pointer_surface_);
  if (window == nullptr) return;
  // Layout units, rounded down, so that places in windows on different outputs can be compared.
  pointer_layout_ = {window->LayoutX() + static_cast<int>(std::floor(pointer_x_)),
                     window->LayoutY() + static_cast<int>(std::floor(pointer_y_))};
  if (!pointer_origin_) pointer_origin_ = pointer_layout_;
  if (report && window->ReceivesInput() && !window->IsClosed()) {
    // Window events count in pixels: 100.5 surface units at scale 1.5 are 150.75, passed on as
    // 150.
    const double scale = window->Scale();
    window->events().OnMouseMove(static_cast<int>(pointer_x_ * scale),
                                 static_cast<int>(pointer_y_ * scale), HeldModifiers());
  }
}

// The distance from the first known place in layout units; (0, 0) until there is one.
ScreenPoint WaylandPlatform::CursorPos() {
  if (!pointer_origin_) return {};
  return {pointer_layout_.x - pointer_origin_->x, pointer_layout_.y - pointer_origin_->y};
}

ShiftState WaylandPlatform::HeldModifiers() const {
  return keyboard_ != nullptr ? keyboard_->Held() : ShiftState{};
}

void WaylandPlatform::HandlePointerButton(void* data, wl_pointer*, uint32_t, uint32_t,
                                          uint32_t button, uint32_t state) {
  auto* self = static_cast<WaylandPlatform*>(data);
  WaylandWindow* window = self->FindWindow(self->pointer_surface_);
  // Releases are not passed on, nor are presses over a window that takes no input or has closed.
  if (state != WL_POINTER_BUTTON_STATE_PRESSED || window == nullptr || !window->ReceivesInput() ||
      window->IsClosed())
    return;
  const int which = button == BTN_LEFT     ? 0
                    : button == BTN_RIGHT  ? 1
                    : button == BTN_MIDDLE ? 2
                                           : -1;
  if (which < 0) return;
  const double scale = window->Scale();
  // A button event carries no position, so the one stored by the last enter or motion is used.
  window->events().OnMouseDown(which, static_cast<int>(self->pointer_x_ * scale),
                               static_cast<int>(self->pointer_y_ * scale), self->HeldModifiers());
}

// A wheel's notches come as axis_discrete before their axis event; smooth scrolling (a
// touchpad) only as axis values, counted here into notches.
void WaylandPlatform::HandlePointerAxisDiscrete(void* data, wl_pointer*, uint32_t axis,
                                                int32_t discrete) {
  auto* self = static_cast<WaylandPlatform*>(data);
  if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
  // Tells HandlePointerAxis to skip the axis event for the same turn of the wheel, which would
  // otherwise be counted twice.
  self->wheel_discrete_ = true;
  self->Wheel(-discrete);
}

void WaylandPlatform::HandlePointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis,
                                        int32_t value) {
  auto* self = static_cast<WaylandPlatform*>(data);
  if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
  if (self->wheel_discrete_) {
    self->wheel_discrete_ = false;  // its notches went already
    return;
  }
  // Three events of 4 units add up to 12: one notch goes out and 2 units stay for the next event.
  // The cast cuts towards zero, so -12 gives -1 and leaves -2, and both directions behave alike.
  self->wheel_rest_ += wl_fixed_to_double(value);
  const int notches = static_cast<int>(self->wheel_rest_ / kWheelNotch);
  self->wheel_rest_ -= notches * kWheelNotch;
  if (notches != 0) self->Wheel(-notches);
}

// Positive away from the user, as Windows counts; Wayland's axis grows towards the user.
void WaylandPlatform::Wheel(int notches) {
  WaylandWindow* window = FindWindow(pointer_surface_);
  if (window == nullptr || !window->ReceivesInput() || window->IsClosed()) return;
  // Two notches away from the user arrive as 240.
  window->events().OnMouseWheel(notches * kWheelDelta, HeldModifiers());
}

void WaylandPlatform::ShowCursor(bool show) {
  // A count and not a flag, so calls to hide and to show have to balance.
  cursor_count_ += show ? 1 : -1;
  // Elsewhere there is nothing to set; the next enter event applies the new count.
  if (const WaylandWindow* window = FindWindow(pointer_surface_)) ApplyCursor(*window);
}

void WaylandPlatform::ApplyCursor(const WaylandWindow& window) {
  if (pointer_ == nullptr || pointer_surface_ == nullptr || pointer_surface_ != window.surface())
    return;
  if (window.CursorHidden() || CursorHiddenEverywhere()) {
    // A null surface hides the cursor.
    wl_pointer_set_cursor(pointer_, pointer_serial_, nullptr, 0, 0);
    return;
  }
  // The theme's arrow, as over any window.
  if (cursor_theme_ == nullptr && globals_.shm != nullptr)
    cursor_theme_ = wl_cursor_theme_load(nullptr, kCursorSize, globals_.shm);
  wl_cursor* arrow =
      cursor_theme_ != nullptr ? wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr") : nullptr;
  // Without an arrow in the theme the cursor is left as it is.
  if (arrow == nullptr || arrow->image_count == 0) return;
  // Only the first image is shown, so an animated cursor stands still.
  wl_cursor_image* image = arrow->images[0];
  if (cursor_surface_ == nullptr)
    cursor_surface_ = wl_compositor_create_surface(globals_.compositor);
  // The buffer belongs to the cursor theme and must not be destroyed here. The surface is made
  // once and used again for later calls.
  wl_surface_attach(cursor_surface_, wl_cursor_image_get_buffer(image), 0, 0);
  wl_surface_damage(cursor_surface_, 0, 0, static_cast<int32_t>(image->width),
                    static_cast<int32_t>(image->height));
  wl_surface_commit(cursor_surface_);
  wl_pointer_set_cursor(pointer_, pointer_serial_, cursor_surface_,
                        static_cast<int32_t>(image->hotspot_x),
                        static_cast<int32_t>(image->hotspot_y));
}

//-----------------------------------------------------------------------------------------
// System services
//-----------------------------------------------------------------------------------------
// As on X11: only another instance on the same display keeps this one from running.
bool WaylandPlatform::AcquireInstanceLock(const std::string& name) {
  return posix::TakeLockForLife(name, display_name_, {"", "instance lock", "running"});
}

// The compositor blanks and locks on its own timer unless a surface inhibits it: the flag
// is "on" while no surface of ours does.
std::optional<bool> WaylandPlatform::GetScreenSaverActive() {
  // Without an inhibit manager the compositor's state cannot be steered, and the answer is unknown
  // rather than on or off.
  if (display_ == nullptr || globals_.idle_inhibit == nullptr) return std::nullopt;
  return !inhibiting_idle_;
}

bool WaylandPlatform::SetScreenSaverActive(bool active) {
  if (display_ == nullptr || globals_.idle_inhibit == nullptr || lost_) return false;
  inhibiting_idle_ = !active;
  for (WaylandWindow* window : windows_) window->SetIdleInhibited(inhibiting_idle_);
  // Sent at once, since the caller may not process messages soon.
  wl_display_flush(display_);
  return true;
}

// Under a compositor's own lock (swaylock) no frame is asked for and nothing is drawn;
// a desktop that says on D-Bus that it locked ends the run.
void WaylandPlatform::EndOnSessionLock() {
  // Made before following_ is set, because FollowLock uses the watch without testing it.
  lock_watch_ = std::make_unique<posix::SessionLockWatch>();
  following_ = true;
}

// The saver's surfaces keep the keyboard while they show (an exclusive overlay layer, a
// focused fullscreen window): losing it means another client's surface came over them.
// On sway 1.7 that is swaylock taking the input inhibitor, though the keyboard then comes
// back to the saver's surface and swaylock shows under it: a surface of ours entered
// again is not one the keyboard moved to. sway also gives the keyboard back like that when
// an output comes or goes, which is no locker.
void WaylandPlatform::OnKeyboardLeave(wl_surface* surface) {
  // Only noted here. FollowLock judges it after the whole batch of events, so an enter that
  // follows in the same batch can still cancel it.
  if (following_ && FindWindow(surface) != nullptr) keyboard_left_ = surface;
}

void WaylandPlatform::OnKeyboardEnter(wl_surface* surface) {
  // The keyboard only moved to another window of ours, for instance on a second output.
  if (keyboard_left_ != nullptr && surface != keyboard_left_ && FindWindow(surface) != nullptr)
    keyboard_left_ = nullptr;
}

bool WaylandPlatform::OutputPoweredDown(std::uint32_t name) const {
  const WaylandOutput* output = FindOutput(name);
  // An output that is not known counts as powered up.
  return output != nullptr && output->powered_down();
}

void WaylandPlatform::FollowLock() {
  // Once an end is under way nothing more is looked at, so the windows are closed for a lock only
  // once.
  if (!following_ || ending_for_lock_) return;
  if (const std::optional<std::string> by = lock_watch_->Poll())
    return EndForLock("the session locked (" + *by + ")");
  // Comes before the test of keyboard_left_: a change of outputs in this round excuses the leave.
  if (outputs_changed_) keyboard_left_ = nullptr;
  outputs_changed_ = false;
  if (keyboard_left_ != nullptr) return EndForLock("another client took the keyboard");
  if (display_ == nullptr || lost_ || globals_.output_power == nullptr ||
      Now() - last_power_look_ < kPowerLookSeconds)
    return;
  // Stamped when asking, not when the answer comes, so a slow compositor is not asked more often.
  last_power_look_ = Now();
  // The answers arrive with later events, so OutputPoweredDown lags behind by at least one round.
  for (const auto& output : outputs_) output->LookAtPower(globals_.output_power);
  wl_display_flush(display_);
}

void WaylandPlatform::EndForLock(const std::string& why) {
  // Closes the windows but does not call Quit; what follows is up to their OnClose handlers.
  ending_for_lock_ = true;
  log::Line("saver: " + why + ", ending");
  for (WaylandWindow* window : windows_) window->Close();
}

char WaylandPlatform::DecimalSeparator() {
  return UserDecimalSeparator();
}

bool WaylandPlatform::OpenFolder(const std::string& folder, std::string& error) {
  // May hold the loop for as long as the opener is given, which is why ProcessMessages reads again
  // before it repeats a key.
  return OpenFolderInFileManager(folder, kOpenerPatienceSeconds, error);
}

void WaylandPlatform::ShowError(const std::string& message) {
  // Written and flushed before the box is tried, so the message is out even when dialogs are
  // turned off or the box cannot be shown.
  std::fprintf(stderr, "glimmerdrift: %s\n", message.c_str());
  std::fflush(stderr);
  if (error_box_ != nullptr && !DialogsDisabled()) error_box_(message, signals_.WakeFd());
}

}  // namespace gd::wayland
