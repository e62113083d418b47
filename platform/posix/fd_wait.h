// The monotonic clock and waiting on file descriptors (a display connection, the signal pipe).
#pragma once

#include <initializer_list>

namespace gd::posix {

// Seconds of CLOCK_MONOTONIC.
double MonotonicSeconds();

// Waits until one of `fds` is readable or `seconds` pass (a signal may end it early);
// negative descriptors are left out. Answers the first readable one, or -1.
int WaitReadable(std::initializer_list<int> fds, double seconds);

void SleepMilliseconds(int milliseconds);

}  // namespace gd::posix
