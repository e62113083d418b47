// The view: which camera shows the scene, the window size in pixels, the background and
// ambient light, and the frame-rate figure (frames rendered since the last reset divided
// by the seconds since then, on an injected clock).
//
// Not here: drawing. The OpenGL renderer (scene/gl_renderer) draws a viewer's scene and
// calls FrameRendered() after each frame.
#pragma once

#include <functional>

#include "scene/objects.h"

namespace gd {

class TGLSceneViewer {
 public:
  explicit TGLSceneViewer(std::function<double()> clock);

  TGLCamera* Camera = nullptr;  // the scene drawn is the tree this camera belongs to
  Color4 BackgroundColor{0, 0, 0, 1};
  Color4 AmbientColor{0.2f, 0.2f, 0.2f, 1};  // global ambient light

  // Where the view's lower-left corner lies in its window, in GL's pixels (from the
  // bottom): a view inset in a bordered window.
  int ViewportX = 0, ViewportY = 0;

  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  void FrameRendered() { ++frames_; }
  int FramesSinceReset() const { return frames_; }
  // 0 until some time has passed since the reset.
  double FramesPerSecond() const;
  void ResetPerformanceMonitor();

 private:
  std::function<double()> clock_;
  int width_ = 1;
  int height_ = 1;
  int frames_ = 0;
  double reset_time_;
};

}  // namespace gd
