/*
 * Tells whether the user has been idle for a given time by asking the Wayland compositor, over a
 * connection of its own. Opening it binds a seat and one of two idle protocols. Each query arms a
 * notification for the wanted time, then pumps the connection; the listeners run inside that pump
 * and flip one idle flag, which is combined with a local clock. Lost connections end the pump with
 * false and leave a reason in the error text.
 */
#include "platform/wayland/wayland_idle_source.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "platform/stop_flag.h"
#include "platform/x11/x11_wait.h"

namespace gd::wayland {
namespace {

// Makes a timed wait end just after the threshold instead of just before it, when the loop would
// have to go round again.
constexpr double kWakeMargin = 0.02;  // seconds past the moment idleness can be reached
constexpr double kLongWait = 3600;    // while the user is active only an event matters

// What the registry offered; a pointer stays null when the compositor has no such global.
struct IdleGlobals {
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  org_kde_kwin_idle* kde_idle = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  auto* globals = static_cast<IdleGlobals*>(data);
  // Only the first seat announced is bound, so input on further seats does not count. Version 1 is
  // requested for each global, which any compositor offering it supports.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    globals->notifier = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    globals->kde_idle = static_cast<org_kde_kwin_idle*>(
        wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

class WaylandIdleSource final : public IdleSource {
 public:
  WaylandIdleSource(wl_display* display, wl_registry* registry, const IdleGlobals& globals,
                    int wake_fd)
      : display_(display), registry_(registry), globals_(globals), wake_fd_(wake_fd) {}
  // Objects go before the ones they came from: the notification first, then the managers and the
  // seat, then the registry, and the connection last, since destroying a proxy needs a live
  // display. The wake descriptor is not closed here and stays the caller's.
  ~WaylandIdleSource() override {
    Disarm();
    if (globals_.notifier != nullptr) ext_idle_notifier_v1_destroy(globals_.notifier);
    if (globals_.kde_idle != nullptr) org_kde_kwin_idle_destroy(globals_.kde_idle);
    if (globals_.seat != nullptr) wl_seat_destroy(globals_.seat);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
  }
  WaylandIdleSource(const WaylandIdleSource&) = delete;
  WaylandIdleSource& operator=(const WaylandIdleSource&) = delete;

  std::string Name() const override {
    return globals_.notifier != nullptr ? "ext_idle_notifier_v1" : "org_kde_kwin_idle";
  }
  std::string Error() const override { return error_; }
  void CountFromNow() override { counted_from_ = x11::MonotonicSeconds(); }

  // Looks without waiting; nothing is returned when the connection is lost. Arming for a new time
  // clears the idle flag, so the answer is then false until the compositor reports idleness for
  // that time.
  std::optional<bool> IsIdle(double seconds) override {
    Arm(seconds);
    if (!Pump(0)) return std::nullopt;
    return Reached(seconds);
  }

  WaitResult WaitForIdle(double seconds) override {
    Arm(seconds);
    while (true) {
      // Checked again after every pump, because a pump may return on a signal or a timeout without
      // any Wayland event.
      if (StopWasRequested()) return WaitResult::kStop;
      if (Reached(seconds)) return WaitResult::kDone;
      const double counted = x11::MonotonicSeconds() - counted_from_;
      // Once the compositor says idle, only the local count is missing: with 300 s wanted and 290
      // s counted, the wait is 10.02 s. Before that no deadline is known, and the compositor's
      // event ends the wait.
      if (!Pump(idle_ ? seconds - counted + kWakeMargin : kLongWait)) return WaitResult::kLost;
    }
  }

 private:
  // The compositor's "idle" for `seconds` of no input, and as long since CountFromNow().
  bool Reached(double seconds) const {
    // Both parts are needed, as the compositor's idle period may have begun before CountFromNow().
    return idle_ && x11::MonotonicSeconds() - counted_from_ >= seconds;
  }

  // One notification for the watcher's idle time, made anew when that time changes.
  void Arm(double seconds) {
    const auto milliseconds = static_cast<std::uint32_t>(seconds * 1000);
    // Keeping a matching notification matters: a new one would drop the idle state already
    // reported and start the compositor's count afresh. Times are compared in whole milliseconds,
    // so 2.5 s is armed as 2500.
    if ((notification_ != nullptr || kde_timeout_ != nullptr) && milliseconds == armed_ms_) return;
    Disarm();
    armed_ms_ = milliseconds;
    if (globals_.notifier != nullptr) {
      notification_ = ext_idle_notifier_v1_get_idle_notification(globals_.notifier, milliseconds,
                                                                 globals_.seat);
      ext_idle_notification_v1_add_listener(notification_, &kNotificationListener, this);
    } else {
      kde_timeout_ =
          org_kde_kwin_idle_get_idle_timeout(globals_.kde_idle, globals_.seat, milliseconds);
      org_kde_kwin_idle_timeout_add_listener(kde_timeout_, &kKdeTimeoutListener, this);
    }
  }

  void Disarm() {
    if (notification_ != nullptr) ext_idle_notification_v1_destroy(notification_);
    if (kde_timeout_ != nullptr) org_kde_kwin_idle_timeout_release(kde_timeout_);
    notification_ = nullptr;
    kde_timeout_ = nullptr;
    // The flag belonged to the notification just released; left set, it would pass for an answer
    // about the next one's time.
    idle_ = false;
  }

  // Sends what is queued and handles what the compositor sent, waiting up to `seconds`
  // for it (a termination signal ends the wait). False when the connection is gone.
  bool Pump(double seconds) {
    // Preparing to read fails while events are still queued, so those are dispatched first. Once
    // it succeeds, each path below must either read or cancel, or the announced read would stay
    // open.
    while (wl_display_prepare_read(display_) != 0)
      if (wl_display_dispatch_pending(display_) < 0) return Lost();
    // EAGAIN means only that the socket cannot take more at the moment; the unsent rest stays
    // buffered for a later flush.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display_);
      return Lost();
    }
    const int fd = wl_display_get_fd(display_);
    // A timeout or the wake descriptor gives something other than the display's descriptor, and
    // the prepared read is then cancelled.
    if (x11::WaitReadable({fd, wake_fd_}, seconds) == fd) {
      if (wl_display_read_events(display_) < 0) return Lost();
    } else {
      wl_display_cancel_read(display_);
    }
    // Reading only queues the events; this dispatch runs the listeners that change the idle flag.
    return wl_display_dispatch_pending(display_) >= 0 || Lost();
  }

  // Returns false so that a failing step can record the reason and leave in one statement. An
  // error code of 0 adds no system text to the message.
  bool Lost() {
    const int code = wl_display_get_error(display_);
    error_ = "the Wayland compositor closed the connection" +
             (code != 0 ? std::string(" (") + std::strerror(code) + ")" : std::string());
    return false;
  }

  static void OnIdled(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->idle_ = true;
  }
  static void OnResumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->idle_ = false;
  }
  static void OnKdeIdle(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleSource*>(data)->idle_ = true;
  }
  static void OnKdeResumed(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleSource*>(data)->idle_ = false;
  }
  static constexpr ext_idle_notification_v1_listener kNotificationListener = {OnIdled, OnResumed};
  static constexpr org_kde_kwin_idle_timeout_listener kKdeTimeoutListener = {OnKdeIdle,
                                                                             OnKdeResumed};

  wl_display* display_;
  wl_registry* registry_;
  IdleGlobals globals_;
  int wake_fd_;
  ext_idle_notification_v1* notification_ = nullptr;
  org_kde_kwin_idle_timeout* kde_timeout_ = nullptr;
  std::uint32_t armed_ms_ = 0;
  bool idle_ = false;
  double counted_from_ = x11::MonotonicSeconds();
  std::string error_;
};

}  // namespace

// On success the returned source owns the connection and all that was bound on it; on failure
// everything is released here and the reason is left in the error text.
std::unique_ptr<IdleSource> OpenWaylandIdleSource(int wake_fd, std::string& error) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    error = std::string("no Wayland compositor answers (") + std::strerror(errno) + ")";
    return nullptr;
  }
  IdleGlobals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  // One round trip is enough: the compositor announces its globals before it answers the sync
  // request sent after the registry request.
  const bool answered = wl_display_roundtrip(display) >= 0;
  if (!answered || globals.seat == nullptr ||
      (globals.notifier == nullptr && globals.kde_idle == nullptr)) {
    error = !answered ? "the Wayland compositor broke the connection"
            : globals.seat == nullptr
                ? "the Wayland compositor offers no seat"
                : "the Wayland compositor offers neither ext_idle_notifier_v1 "
                  "nor org_kde_kwin_idle";
    if (globals.notifier != nullptr) ext_idle_notifier_v1_destroy(globals.notifier);
    if (globals.kde_idle != nullptr) org_kde_kwin_idle_destroy(globals.kde_idle);
    if (globals.seat != nullptr) wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return nullptr;
  }
  // The newer protocol where both are offered; the other is not needed then.
  if (globals.notifier != nullptr && globals.kde_idle != nullptr) {
    org_kde_kwin_idle_destroy(globals.kde_idle);
    globals.kde_idle = nullptr;
  }
  // From here the source's single remaining idle protocol decides which kind of notification it
  // arms.
  return std::make_unique<WaylandIdleSource>(display, registry, globals, wake_fd);
}

}  // namespace gd::wayland
