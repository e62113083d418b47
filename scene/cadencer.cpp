/*
 * Turns clock readings into capped time steps and passes them to the callbacks.
 */
#include "scene/cadencer.h"

namespace gd {

TGLCadencer::TGLCadencer(std::function<double()> clock)
    : clock_(std::move(clock)), origin_(clock_()), disabled_at_(origin_) {}

void TGLCadencer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  if (enabled) {
    origin_ += clock_() - disabled_at_;  // leave the paused interval out
  } else {
    disabled_at_ = clock_();
  }
  enabled_ = enabled;
}

void TGLCadencer::Advance() {
  if (!enabled_) return;
  double now = Clock();
  double dt = now - last_;
  if (dt > MaxDeltaTime) {
    // Moving the origin drops the excess for good: with last_ at 1.0, a reading of 1.2 and a cap
    // of 0.05, it moves by 0.15 and the step ends at 1.05.
    origin_ += dt - MaxDeltaTime;
    dt = MaxDeltaTime;
    now = last_ + MaxDeltaTime;
  }
  last_ += dt;
  if (dt != 0 && OnSceneProgress) OnSceneProgress(dt, last_);
  if (OnManagerProgress) OnManagerProgress(dt, last_);
  if (OnProgress) OnProgress(dt, now);
}

}  // namespace gd
