// The floor of the benchmark: the least a full-screen GL frame costs here. The same window,
// visual and context as the saver (platform/), and a loop like the saver's (sleep 1 ms,
// handle messages), but a frame only clears colour and depth and swaps.
//
//   glimmerdrift_floor [--lit | --clear-share S]   full screen until SIGTERM or the window goes
//
// --lit also draws one small lit, depth-tested triangle a frame: the driver then builds its
// vertex and pixel code as for any lit scene, so its memory is the least a lit GL program
// holds (on llvmpipe, LLVM's compiler and the code it made).
// --clear-share S clears only a centred rectangle of share S (0 to 1) of the screen, through
// the scissor: what clearing only where a picture was drawn would cost.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void DrawLitTriangle() {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  glVertex3f(-0.01f, -0.01f, 0);
  glVertex3f(0.01f, -0.01f, 0);
  glVertex3f(0, 0.01f, 0);
  glEnd();
}

// The centred rectangle of `share` of a width x height screen, as x, y, width, height.
void ScissorShare(double share, int width, int height) {
  const double side = std::sqrt(share);
  const int w = static_cast<int>(width * side), h = static_cast<int>(height * side);
  glScissor((width - w) / 2, (height - h) / 2, w, h);
}

}  // namespace

int main(int argc, char** argv) {
  const bool lit = argc > 1 && std::strcmp(argv[1], "--lit") == 0;
  double share = 1;
  if (argc > 2 && std::strcmp(argv[1], "--clear-share") == 0) {
    char* end = nullptr;
    share = std::strtod(argv[2], &end);
    if (end == argv[2] || *end != '\0' || !(share >= 0 && share <= 1)) {
      std::fprintf(stderr, "glimmerdrift_floor: --clear-share takes a share from 0 to 1\n");
      return 2;
    }
  }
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
    if (share < 1) {
      glEnable(GL_SCISSOR_TEST);
      ScissorShare(share, events.width_, events.height_);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (lit) DrawLitTriangle();
    window->SwapBuffers();
  }
  return 0;
}
