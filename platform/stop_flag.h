// One process-wide request to stop, set by a termination signal (or by the owner of a
// worker that is no longer wanted) and polled by every step that can take long: reading a
// file, inflating it, finding bonds, building a large model. Setting it is async-signal
// safe. The steps throw StopRequested so that a stop is never taken for a bad file.
#pragma once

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

}  // namespace gd
