// The frame clock. While enabled the message loop runs one step after another: it sleeps
// `SleepLength` ms and handles messages, then calls Advance(), which reads the clock,
// caps the step at `MaxDeltaTime` (a slow frame slows the animation instead of making it
// jump) and lets the scene, the particle manager and the owner progress, in that order.
// The clock stands still while the cadencer is disabled.
#pragma once

#include <functional>

namespace gd {

class TGLCadencer {
 public:
  explicit TGLCadencer(std::function<double()> clock);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Clock time of the last step: continues where it stopped after a pause.
  double CurrentTime() const { return last_; }

  void Advance();

  double MaxDeltaTime = 0.05;
  int SleepLength = 1;
  std::function<void(double dt, double time)> OnSceneProgress;    // only when dt != 0
  std::function<void(double dt, double time)> OnManagerProgress;  // the particles
  std::function<void(double delta_time, double new_time)> OnProgress;

 private:
  double Clock() const { return clock_() - origin_; }

  std::function<double()> clock_;
  double origin_;
  double last_ = 0;
  double disabled_at_;
  bool enabled_ = false;
};

}  // namespace gd
