/*
 * Reads the monotonic clock, waits with select for one of a few descriptors to become readable,
 * and sleeps; nothing is kept between calls.
 */
#include "platform/posix/fd_wait.h"

#include <sys/select.h>
#include <time.h>

#include <algorithm>

namespace gd::posix {

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int WaitReadable(std::initializer_list<int> fds, double seconds) {
  fd_set readable;
  FD_ZERO(&readable);
  int highest = -1;
  for (int fd : fds) {
    if (fd < 0) continue;
    FD_SET(fd, &readable);
    highest = std::max(highest, fd);
  }
  // select rejects a negative timeout, so a deadline already past becomes 0 and the call just
  // polls. A wait of 1.25 s splits into 1 s and 250000 microseconds.
  seconds = std::max(seconds, 0.0);
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(seconds);
  timeout.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(timeout.tv_sec)) * 1e6);
  if (select(highest + 1, &readable, nullptr, nullptr, &timeout) <= 0) return -1;
  for (int fd : fds)
    if (fd >= 0 && FD_ISSET(fd, &readable)) return fd;
  return -1;
}

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace gd::posix
