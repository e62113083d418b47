// Wall and processor time since a start, as the log shows them: the processor time tells
// the work apart from waiting on a loaded machine. For the log only; the saver's own
// timing goes through the platform's clock.
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace gd {

struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  std::string Text() const {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s (cpu %.3f s)",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                  static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
    return text;
  }
};

}  // namespace gd
