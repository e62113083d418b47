// Measures one GL program from outside, leaving it unchanged: starts it with the
// swap-counting library preloaded, lets it settle, then over a window of seconds takes its
// frames (swaps), its CPU time (all threads) and its peak resident memory, and ends it.
//
//   glimmerdrift_measure --preload LIB [--settle S] [--seconds S] [--cover] [--shot FILE]
//                        -- PROGRAM [ARGS...]
//
// Prints one line: "frames=N cpu_s=X wall_s=X peak_kib=N anon_kib=N first_frame_ms=X
// capped_clock_s=X":
// peak_kib is the peak resident memory (VmHWM), anon_kib the resident anonymous memory at
// the end (RssAnon: the program's own heap and mappings, without the shared libraries' code),
// first_frame_ms the time from the start of the program to its first swap, capped_clock_s
// where a clock that started at the first swap and advances at most 50 ms a frame (as the
// saver's does) stood when the window began: behind the wall clock when frames were slow,
// which delays the saver's timed animations. The X server's
// own work is not counted (it is the same for every program drawing the same frames).
// --cover adds "cover=X background=RRGGBB": right after the window, the share of the root
// window ($DISPLAY) that is not the background colour; --shot FILE also keeps that screen as
// a PPM picture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/bench/screen_share.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds of every thread of the process, from the scheduler's nanosecond account.
double CpuSeconds(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name + "/schedstat");
      unsigned long long ns = 0;
      if (in >> ns) total += ns / 1e9;
    }
    closedir(d);
  }
  return total;
}

// A figure of /proc/PID/status in KiB, e.g. "VmHWM:".
long StatusKib(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == name && in >> value) return value;
    in.ignore(4096, '\n');
  }
  return 0;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The root window's pixels as 0xRRGGBB; empty when the display cannot be read.
std::vector<std::uint32_t> GrabScreen(int& width, int& height) {
  std::vector<std::uint32_t> pixels;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return pixels;
  XWindowAttributes root{};
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  width = root.width;
  height = root.height;
  if (XImage* image =
          XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap)) {
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixels;
}

void WritePpm(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
              int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << ' ' << height << "\n255\n";
  for (const std::uint32_t p : pixels) {
    const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                         static_cast<char>(p)};
    out.write(rgb, 3);
  }
  if (!out) std::fprintf(stderr, "glimmerdrift_measure: cannot write %s\n", path.c_str());
}

// " cover=X background=RRGGBB", or " cover=-1" when the screen cannot be read.
std::string CoverFigures(const std::string& shot) {
  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = GrabScreen(width, height);
  if (pixels.empty()) return " cover=-1";
  if (!shot.empty()) WritePpm(shot, pixels, width, height);
  const gd::bench::ScreenShare share = gd::bench::CoveredShare(pixels);
  char text[64];
  std::snprintf(text, sizeof text, " cover=%.4f background=%06x", share.share,
                static_cast<unsigned>(share.background));
  return text;
}

int Usage() {
  std::fprintf(stderr,
               "usage: glimmerdrift_measure --preload LIB [--settle S] [--seconds S] [--cover] "
               "[--shot FILE] -- PROGRAM [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string preload, shot;
  double settle = 2, seconds = 3;
  bool cover = false;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--cover")) {
      cover = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    if (!std::strcmp(argv[i], "--shot")) {
      cover = true;
      shot = argv[++i];
    } else if (!std::strcmp(argv[i], "--preload"))
      preload = argv[++i];
    else if (!std::strcmp(argv[i], "--settle"))
      settle = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--seconds"))
      seconds = std::atof(argv[++i]);
    else
      return Usage();
  }
  if (preload.empty() || i + 1 >= argc) return Usage();
  char** program = argv + i + 1;

  char counter_path[] = "/tmp/gd-swaps-XXXXXX";
  const int fd = mkstemp(counter_path);
  // Swaps, the first swap's time, the sum of the gaps past 50 ms (tests/bench/swap_count.c).
  constexpr std::size_t kCounterBytes = 3 * sizeof(std::uint64_t);
  if (fd < 0 || ftruncate(fd, kCounterBytes) != 0) return 1;
  void* map = mmap(nullptr, kCounterBytes, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return 1;
  const volatile std::uint64_t* swaps = static_cast<const volatile std::uint64_t*>(map);

  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("GD_SWAP_COUNTER", counter_path, 1);
    const char* old = std::getenv("LD_PRELOAD");
    setenv("LD_PRELOAD", old && *old ? (preload + ":" + old).c_str() : preload.c_str(), 1);
    execvp(program[0], program);
    std::perror(program[0]);
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(settle));
  const std::uint64_t frames0 = *swaps;
  const double cpu0 = CpuSeconds(pid);
  const auto t0 = Clock::now();
  const double slow_ns = static_cast<double>(swaps[2]);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const std::uint64_t frames1 = *swaps;
  const double cpu1 = CpuSeconds(pid);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const long peak = StatusKib(pid, "VmHWM:");
  const long anon = StatusKib(pid, "RssAnon:");
  const double started_ns =
      std::chrono::duration<double, std::nano>(started.time_since_epoch()).count();
  const double first_frame_ms = swaps[1] != 0 ? (swaps[1] - started_ns) / 1e6 : -1;
  const double t0_ns = std::chrono::duration<double, std::nano>(t0.time_since_epoch()).count();
  const double capped_clock_s = swaps[1] != 0 ? (t0_ns - swaps[1] - slow_ns) / 1e9 : -1;
  const bool alive = waitpid(pid, nullptr, WNOHANG) == 0;
  const std::string cover_figures = alive && cover ? CoverFigures(shot) : "";
  if (alive) Stop(pid);
  unlink(counter_path);
  if (!alive) {
    std::fprintf(stderr, "glimmerdrift_measure: %s ended before the measurement did\n", program[0]);
    return 1;
  }
  std::printf(
      "frames=%llu cpu_s=%.4f wall_s=%.3f peak_kib=%ld anon_kib=%ld first_frame_ms=%.1f "
      "capped_clock_s=%.2f%s\n",
      static_cast<unsigned long long>(frames1 - frames0), cpu1 - cpu0, wall, peak, anon,
      first_frame_ms, capped_clock_s, cover_figures.c_str());
  return 0;
}
