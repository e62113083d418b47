/*
 * Tells how long the user has been idle, and waits for a threshold, by calling a D-Bus idle
 * monitor and sleeping until it signals. OpenMutterIdleSource connects, probes the monitor with
 * one idle-time call, then subscribes, and hands out a source only when each step worked.
 * WaitForIdle repeats three steps: make sure a watch exists, read the idle time, and sleep in
 * Pump. The signal callbacks are dispatched inside Pump and report back through woken_ and
 * watch_id_. Idle time counts only from counted_from_, so the smaller of the two spans decides.
 */
#include "platform/posix/mutter_idle_source.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/posix/fd_wait.h"
#include "platform/posix/session_bus.h"
#include "platform/stop_flag.h"

namespace gd::posix {
namespace {

constexpr const char* kService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kCorePath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr double kForever = -1;

class MutterIdleSource final : public IdleSource {
 public:
  MutterIdleSource(BusPtr bus, int wake_fd) : bus_(std::move(bus)), wake_fd_(wake_fd) {}

  bool Subscribe(std::string& error) {
    sd_bus_slot* fired = nullptr;
    sd_bus_slot* owner = nullptr;
    // WatchFired comes to its watch's owner alone; the monitor's owner changing (the shell
    // restarted) drops every watch.
    if (sd_bus_match_signal(bus_.get(), &fired, nullptr, kCorePath, kService, "WatchFired",
                            OnSignal, this) < 0 ||
        sd_bus_add_match(bus_.get(), &owner,
                         "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                         "arg0='org.gnome.Mutter.IdleMonitor'",
                         OnOwnerChanged, this) < 0) {
      error = "cannot subscribe to the idle monitor's signals";
      return false;
    }
    fired_slot_.reset(fired);
    owner_slot_.reset(owner);
    return true;
  }

  std::optional<double> IdleSeconds() {
    const MessagePtr reply =
        CallMethod(bus_.get(), kService, kCorePath, kService, "GetIdletime", error_);
    std::uint64_t ms = 0;
    if (!reply || sd_bus_message_read(reply.get(), "t", &ms) < 0) return std::nullopt;
    return static_cast<double>(ms) / 1000;
  }

  std::string Name() const override { return kService; }
  std::string Error() const override { return error_; }
  void CountFromNow() override { counted_from_ = MonotonicSeconds(); }

  std::optional<bool> IsIdle(double seconds) override {
    const std::optional<double> idle = IdleSeconds();
    if (!idle) return std::nullopt;
    // With the user idle for 600 seconds but the count restarted 5 seconds ago, this compares 5
    // with the threshold.
    return std::min(*idle, MonotonicSeconds() - counted_from_) >= seconds;
  }

  WaitResult WaitForIdle(double seconds) override {
    while (true) {
      if (StopWasRequested()) return WaitResult::kStop;
      // The watch must be in place before the idle time is read: a crossing just after the reading
      // then still brings a signal.
      if (!EnsureWatch(seconds)) return WaitResult::kLost;
      woken_ = false;
      const std::optional<double> idle = IdleSeconds();
      if (!idle) return WaitResult::kLost;
      const double since = MonotonicSeconds() - counted_from_;
      if (std::min(*idle, since) >= seconds) return WaitResult::kDone;
      // Idle long enough, but not since the count began: a timer. Else the watch fires.
      if (!Pump(*idle >= seconds ? seconds - since : kForever)) return WaitResult::kLost;
    }
  }

 private:
  // Sets a flag and no more: WaitForIdle reads the idle time again after each wake-up, so a signal
  // that proves nothing costs just one more turn.
  static int OnSignal(sd_bus_message*, void* self, sd_bus_error*) {
    static_cast<MutterIdleSource*>(self)->woken_ = true;
    return 0;
  }

  static int OnOwnerChanged(sd_bus_message*, void* self, sd_bus_error*) {
    auto* source = static_cast<MutterIdleSource*>(self);
    // The old id means nothing to a new owner. Zero makes EnsureWatch add a fresh watch without
    // trying to remove the lost one.
    source->watch_id_ = 0;
    source->woken_ = true;
    return 0;
  }

  // An idle watch for this threshold, added once (and again after the shell restarted).
  bool EnsureWatch(double seconds) {
    // Rounded up so the watch cannot fire short of the threshold: 1.2345 seconds becomes 1235 ms.
    const auto ms = static_cast<std::uint64_t>(std::ceil(seconds * 1000));
    if (watch_id_ != 0 && watch_ms_ == ms) return true;
    if (watch_id_ != 0) {
      // A failed removal is not fatal, and its text is kept out of error_.
      std::string ignored;
      CallMethod(bus_.get(), kService, kCorePath, kService, "RemoveWatch", ignored, "u", watch_id_);
    }
    // Cleared before the call, so that after a failed one the next EnsureWatch tries again.
    watch_id_ = 0;
    const MessagePtr reply =
        CallMethod(bus_.get(), kService, kCorePath, kService, "AddIdleWatch", error_, "t", ms);
    if (!reply || sd_bus_message_read(reply.get(), "u", &watch_id_) < 0) return false;
    watch_ms_ = ms;
    return true;
  }

  // Handles the bus's messages until a signal of ours came, `seconds` passed (negative:
  // no limit) or a termination signal came. False when the bus failed.
  bool Pump(double seconds) {
    const double until = seconds < 0 ? kForever : MonotonicSeconds() + seconds;
    while (true) {
      int r = 0;
      // Drained before poll: messages already read into the connection's queue, perhaps during a
      // method call, would not make the descriptor readable.
      while ((r = sd_bus_process(bus_.get(), nullptr)) > 0) {
      }
      if (r < 0) {
        error_ = "the session bus failed";
        return false;
      }
      if (woken_ || StopWasRequested()) return true;
      const double left = until < 0 ? kForever : until - MonotonicSeconds();
      if (until >= 0 && left <= 0) return true;
      std::uint64_t bus_usec = 0;
      // Rounded up, since a remaining 0.4 ms cut to 0 would make the loop spin until the deadline.
      int timeout_ms = left < 0 ? -1 : static_cast<int>(std::ceil(left * 1000));
      if (sd_bus_get_timeout(bus_.get(), &bus_usec) > 0 && bus_usec != UINT64_MAX) {
        // An absolute time on the monotonic clock: a reply's deadline.
        const double bus_left = static_cast<double>(bus_usec) / 1e6 - MonotonicSeconds();
        // A deadline already past becomes 0, so poll returns at once. The upper bound keeps the
        // result at 3600000 ms, within an int; waking early only goes round the loop again.
        const int bus_ms = static_cast<int>(std::ceil(std::clamp(bus_left, 0.0, 3600.0) * 1000));
        timeout_ms = timeout_ms < 0 ? bus_ms : std::min(timeout_ms, bus_ms);
      }
      // The result of poll is not needed: after data, a timeout or an interruption alike, the loop
      // checks everything anew. A negative wake_fd_ is left out by the count.
      pollfd fds[2] = {
          {sd_bus_get_fd(bus_.get()), static_cast<short>(sd_bus_get_events(bus_.get())), 0},
          {wake_fd_, POLLIN, 0}};
      ::poll(fds, wake_fd_ >= 0 ? 2 : 1, timeout_ms);
    }
  }

  BusPtr bus_;
  int wake_fd_;
  // Declared after bus_, so they are released before it.
  SlotPtr fired_slot_, owner_slot_;
  std::uint32_t watch_id_ = 0;
  std::uint64_t watch_ms_ = 0;
  bool woken_ = false;
  double counted_from_ = MonotonicSeconds();
  std::string error_;
};

}  // namespace

std::unique_ptr<IdleSource> OpenMutterIdleSource(int wake_fd, std::string& error) {
  BusPtr bus = OpenSessionBus(error);
  if (!bus) return nullptr;
  auto source = std::make_unique<MutterIdleSource>(std::move(bus), wake_fd);
  if (!source->IdleSeconds()) {
    error = "no GNOME idle monitor on the session bus (" + source->Error() + ")";
    return nullptr;
  }
  if (!source->Subscribe(error)) return nullptr;
  return source;
}

}  // namespace gd::posix
