// One process-wide request to stop, set by a termination signal (or by the owner of a
// worker that is no longer wanted) and polled by every step that can take long: reading a
// file, inflating it, finding bonds, building a large model. Setting it is async-signal
// safe. The steps throw StopRequested so that a stop is never taken for a bad file.
#pragma once

#include <atomic>
#include <stdexcept>

namespace gd {

class StopRequested : public std::runtime_error {
 public:
  StopRequested() : std::runtime_error("stopped") {}
};

// From a signal handler too.
void RequestStop() noexcept;
bool StopWasRequested() noexcept;
// Throws StopRequested once a stop was asked for.
void ThrowIfStopRequested();
// For tests that ask for a stop and go on.
void ClearStopRequest() noexcept;

// While it lives, the steps on this thread also stop when `flag` is set: the owner of a
// worker ends the worker's current step without stopping the whole process.
class ScopedThreadStop {
 public:
  explicit ScopedThreadStop(const std::atomic<bool>& flag) noexcept;
  ~ScopedThreadStop();
  ScopedThreadStop(const ScopedThreadStop&) = delete;
  ScopedThreadStop& operator=(const ScopedThreadStop&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

}  // namespace gd
