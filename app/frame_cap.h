// The optional frame cap (the MaxFrameRate setting, or -max-fps for one run): frames are
// due one period apart, and the message loop waits for messages until the next one is due
// instead of drawing, so a capped saver sleeps rather than spins. A frame drawn late starts
// the count again from its own time instead of hurrying to catch up.
#pragma once

#include "platform/platform.h"

namespace gd {

class FrameCap {
 public:
  // Frames per second at most; 0 or less: no cap.
  explicit FrameCap(double frames_per_second = 0)
      : period_(frames_per_second > 0 ? 1 / frames_per_second : 0) {}

  bool Limited() const { return period_ > 0; }
  // Seconds until the next frame is due; 0 when it is due (always, without a cap).
  double Remaining(double now) const { return now < next_ ? next_ - now : 0; }
  void FrameDrawn(double now) {
    if (!Limited()) return;
    next_ = now - next_ >= period_ ? now + period_ : next_ + period_;
  }

 private:
  double period_;
  double next_ = 0;
};

// The cap of `frames_per_second` (0 or less: none) for drawing into `window`: a cap equal
// to the display's refresh is left to the swap, which then waits for it where the driver
// can (the FrameCap returned is then unlimited); any other is kept by waiting.
FrameCap ChooseFrameCap(double frames_per_second, Window* window);

}  // namespace gd
