/*
 * Keeps one process-wide stop flag and, for each thread, a pointer to an extra one; a poll reports
 * a stop when either is set.
 */
#include "platform/stop_flag.h"

#include <atomic>

namespace gd {
namespace {

std::atomic<bool> g_stop{false};
thread_local const std::atomic<bool>* t_thread_stop = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void RequestStop() noexcept {
  g_stop.store(true, std::memory_order_relaxed);
}

bool StopWasRequested() noexcept {
  return g_stop.load(std::memory_order_relaxed) ||
         (t_thread_stop != nullptr && t_thread_stop->load(std::memory_order_relaxed));
}

void ThrowIfStopRequested() {
  if (StopWasRequested()) throw StopRequested();
}

void ClearStopRequest() noexcept {
  g_stop.store(false, std::memory_order_relaxed);
}

// Guards nest: each keeps the pointer it replaced and puts it back, so they must end in reverse
// order on their own thread.
ScopedThreadStop::ScopedThreadStop(const std::atomic<bool>& flag) noexcept
    : previous_(t_thread_stop) {
  t_thread_stop = &flag;
}

ScopedThreadStop::~ScopedThreadStop() {
  t_thread_stop = previous_;
}

}  // namespace gd
