// Timers with the form library's semantics, fired by the message loop: a timer calls its
// handler every `interval` milliseconds while enabled; switching it on starts a fresh
// interval; a one-shot is a handler that switches its own timer off.
#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace gd {

class TimerQueue;

class TTimer {
 public:
  TTimer(TimerQueue& queue, int interval_ms, bool enabled, std::function<void()> on_timer);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return interval_ms_; }
  void SetInterval(int interval_ms);
  std::function<void()> OnTimer;

 private:
  friend class TimerQueue;
  TimerQueue& queue_;
  int interval_ms_;
  bool enabled_ = false;
  double due_ = 0;
};

class TimerQueue {
 public:
  explicit TimerQueue(std::function<double()> clock) : clock_(std::move(clock)) {}
  // Runs the handler of every enabled timer whose interval has passed, once each, in the
  // order the timers were made; a late timer does not fire twice to catch up.
  void FireDue();
  // Seconds until the next timer is due (0 when one is due now), nothing when none runs.
  std::optional<double> TimeToNext() const;
  double Now() const { return clock_(); }

 private:
  friend class TTimer;
  std::function<double()> clock_;
  std::vector<TTimer*> timers_;
};

}  // namespace gd
