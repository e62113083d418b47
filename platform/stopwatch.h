// Wall and processor time since a start, as the log shows them: the processor time tells
// the work apart from waiting on a loaded machine. The processor time is the calling
// thread's where the system tells it (so work on the molecule worker is not mixed with
// drawing), else the process's. For the log only; the saver's own timing goes through the
// platform's clock.
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace gd {

struct Stopwatch {
  static double CpuSeconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32)
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#else
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
  }

  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  std::string Text() const {
    return Text(CpuSeconds() - cpu);
  }
  // With the processor time counted by the caller (work done in parts, between others).
  std::string Text(double cpu_seconds) const {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s (cpu %.3f s)",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                  cpu_seconds);
    return text;
  }
};

}  // namespace gd
