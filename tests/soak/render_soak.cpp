// The driver's memory over hours of looks: the saver's scene drawn by the real GL driver in
// a small window while the clock is stepped by hand, a viewer pressing random keys now and
// then, the 30-second timer bringing new looks and molecules. A software driver compiles a
// way of drawing the first time a combination of state is drawn and keeps it; the saver
// makes its ways ready after the first frame, so the resident memory must stay where it is
// after the first minutes. Prints the resident memory of each minute of the first hour,
// then at 1 h and at the end, and each moment it grew by more than 1 MiB with the log lines
// that led there (GLIMMERDRIFT_LOG is set to a file of its own). --allocator default leaves
// the C library's allocator as it comes, to compare with the program's setting. Needs
// DISPLAY (Xvfb with GLX).
//
//   glimmerdrift_render_soak [--hours N] [--seed N] [--allocator fixed|default]
#include <GL/gl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/headless/headless_platform.h"
#include "platform/posix/allocator.h"
#include "tests/render/glx_window.h"
#include "viewer_keys.h"

namespace {

constexpr int kWidth = 320, kHeight = 180;
constexpr double kStep = 0.025;    // seconds of saver time per step
constexpr int kStepsPerFrame = 8;  // five frames a second of saver time
constexpr long kStepsPerMinute = 2400;
constexpr long kReportKiB = 1024;   // growth worth naming
constexpr long kAllowedKiB = 2048;  // after the first hour, at the end

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The lines the log gained since the last call.
std::deque<std::string> NewLogLines(std::ifstream& log) {
  std::deque<std::string> lines;
  log.clear();
  std::string line;
  while (std::getline(log, line))
    if (line.rfind("key:", 0) != 0) lines.push_back(line);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  double hours = 3;
  std::uint64_t seed = 20261215;
  bool fixed_allocator = true;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--hours"))
      hours = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--seed"))
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--allocator"))
      fixed_allocator = std::strcmp(argv[++i], "default") != 0;
  }
  if (fixed_allocator) gd::KeepLargeBlocksReturnable();
  char log_path[] = "/tmp/gd-render-soak-XXXXXX";
  const int fd = ::mkstemp(log_path);
  if (fd < 0) return 2;
  ::close(fd);
  ::setenv("GLIMMERDRIFT_LOG", log_path, 1);
  std::ifstream log(log_path);

  gd::test::GlxWindow window(kWidth, kHeight);
  window.MakeCurrent();  // the headless window draws into whatever context is current
  gd::HeadlessPlatform platform;
  platform.screen_width = kWidth;
  platform.screen_height = kHeight;
  gd::SeededRandom random(seed), hand(seed * 7 + 1);
  gd::TForm1 form(platform, random);
  form.FormCreate();
  form.SaverSettings.ShowRes.fill(1);
  gd::WindowOptions options;
  options.width = kWidth;
  options.height = kHeight;
  const std::unique_ptr<gd::Window> view = platform.CreateWindow(options, form);
  form.AttachWindow(view.get());
  form.FormShow();
  form.OnResize(kWidth, kHeight, kWidth);

  const long steps = std::lround(hours * 3600 / kStep);
  const long first_hour = std::lround(3600 / kStep);
  long last_kib = 0, at_first_hour = 0;
  std::deque<std::string> recent;
  std::vector<long> minutes;
  for (long i = 0; i < steps; ++i) {
    platform.now += kStep;
    const int pick = hand.Random(2000);
    if (pick < static_cast<int>(std::size(gd::test::kViewerKeys)))
      form.OnKeyDown(gd::test::kViewerKeys[pick], {});
    form.timers.FireDue();
    form.GLCadencer1.Advance();
    if (i % kStepsPerFrame != 0) continue;
    form.RenderIfNeeded();
    glFinish();  // the headless window's swap does nothing; a frame ends here
    for (std::string& line : NewLogLines(log)) {
      recent.push_back(std::move(line));
      if (recent.size() > 4) recent.pop_front();
    }
    const long kib = ResidentKiB();
    if (last_kib != 0 && kib - last_kib > kReportKiB) {
      std::printf("render soak: +%ld KiB at %.0f s, after:", kib - last_kib, platform.now);
      for (const std::string& line : recent) std::printf(" [%s]", line.c_str());
      std::printf("\n");
    }
    last_kib = kib;
    if (i % kStepsPerMinute == 0 && i <= first_hour) minutes.push_back(kib / 1024);
    if (i <= first_hour) at_first_hour = kib;
  }
  const long end_kib = ResidentKiB();
  std::printf("render soak: MiB each minute:");
  for (const long mib : minutes) std::printf(" %ld", mib);
  std::printf("\n");
  std::printf("render soak: %.1f h of saver time, resident %ld KiB at 1 h, %ld KiB at the end\n",
              platform.now / 3600, at_first_hour, end_kib);
  ::unlink(log_path);
  const bool ok = hours <= 1 || std::labs(end_kib - at_first_hour) <= kAllowedKiB;
  std::printf("render soak: %s\n", ok ? "ok" : "FAIL");
  return ok ? 0 : 1;
}
