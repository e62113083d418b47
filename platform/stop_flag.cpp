#include "platform/stop_flag.h"

#include <atomic>

namespace gd {
namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void RequestStop() noexcept {
  g_stop.store(true, std::memory_order_relaxed);
}

bool StopWasRequested() noexcept {
  return g_stop.load(std::memory_order_relaxed);
}

void ThrowIfStopRequested() {
  if (StopWasRequested()) throw StopRequested();
}

void ClearStopRequest() noexcept {
  g_stop.store(false, std::memory_order_relaxed);
}

}  // namespace gd
