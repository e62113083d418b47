/*
 * Timers enter themselves in their queue's list when made and leave it when destroyed, so the
 * queue must outlive them.
 */
#include "platform/timer.h"

#include <algorithm>

namespace gd {

TTimer::TTimer(TimerQueue& queue, int interval_ms, bool enabled, std::function<void()> on_timer)
    : OnTimer(std::move(on_timer)), queue_(queue), interval_ms_(interval_ms) {
  queue_.timers_.push_back(this);
  SetEnabled(enabled);
}

TTimer::~TTimer() {
  std::erase(queue_.timers_, this);
}

void TTimer::SetEnabled(bool enabled) {
  // Enabling a timer that already runs keeps its due time.
  if (enabled && !enabled_) due_ = queue_.Now() + interval_ms_ / 1000.0;
  enabled_ = enabled;
}

void TTimer::SetInterval(int interval_ms) {
  interval_ms_ = interval_ms;
  if (enabled_) due_ = queue_.Now() + interval_ms_ / 1000.0;
}

void TimerQueue::FireDue() {
  // A handler may switch timers on and off; look each one up again by index.
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    TTimer* timer = timers_[i];
    const double now = Now();
    if (!timer->enabled_ || timer->interval_ms_ <= 0 || now < timer->due_) continue;
    // Counted from now, not from the old due time: a 100 ms timer due at 1.0 but seen at 1.35 is
    // next due at 1.45. Set before the handler runs, so a change the handler makes to its timer
    // stands.
    timer->due_ = now + timer->interval_ms_ / 1000.0;
    if (timer->OnTimer) timer->OnTimer();
  }
}

std::optional<double> TimerQueue::TimeToNext() const {
  std::optional<double> next;
  const double now = Now();
  for (const TTimer* timer : timers_) {
    if (!timer->enabled_ || timer->interval_ms_ <= 0) continue;
    const double wait = std::max(0.0, timer->due_ - now);
    if (!next || wait < *next) next = wait;
  }
  return next;
}

}  // namespace gd
