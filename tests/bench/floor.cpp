// The floor of the benchmark: the least a full-screen GL frame costs here. The same window,
// visual and context as the saver (platform/), and a loop like the saver's (sleep 1 ms,
// handle messages), but a frame only clears colour and depth and swaps.
//
//   glimmerdrift_floor            full screen until SIGTERM or the window goes away
#include <GL/gl.h>

#include <cstdio>
#include <memory>

#include "platform/platform.h"

namespace {

class Events final : public gd::WindowEvents {
 public:
  void OnResize(int width, int height, int) override {
    width_ = width;
    height_ = height;
  }
  int width_ = 1, height_ = 1;
};

}  // namespace

int main() {
  std::unique_ptr<gd::Platform> platform = gd::CreateSystemPlatform();
  Events events;
  gd::WindowOptions options;
  options.kind = gd::WindowKind::kFullScreen;
  options.watch_input = false;
  std::unique_ptr<gd::Window> window = platform->CreateWindow(options, events);
  if (!window) {
    std::fprintf(stderr, "glimmerdrift_floor: %s\n", platform->LastError().c_str());
    return 1;
  }
  window->Show();
  window->MakeCurrent();
  glClearColor(0, 0, 0, 1);
  while (platform->ProcessMessages()) {
    platform->Sleep(1);
    glViewport(0, 0, events.width_, events.height_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->SwapBuffers();
  }
  return 0;
}
