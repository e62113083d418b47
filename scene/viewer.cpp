/*
 * Holds the view's size and measures its frame rate. Width and height are at least 1, so an aspect
 * ratio taken from them never divides by zero.
 */
#include "scene/viewer.h"

#include <algorithm>

namespace gd {

TGLSceneViewer::TGLSceneViewer(std::function<double()> clock)
    : clock_(std::move(clock)), reset_time_(clock_()) {}

void TGLSceneViewer::SetSize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

double TGLSceneViewer::FramesPerSecond() const {
  const double elapsed = clock_() - reset_time_;
  return elapsed > 0 ? frames_ / elapsed : 0;
}

void TGLSceneViewer::ResetPerformanceMonitor() {
  frames_ = 0;
  reset_time_ = clock_();
}

}  // namespace gd
