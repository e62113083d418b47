#include "app/message_loop.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/frame_cap.h"
#include "platform/log.h"

namespace gd {
namespace {

// Longest wait while paused, so a vanished host or a signal is noticed soon.
constexpr double kIdleWaitSeconds = 0.25;

// A cap equal to the display's refresh lets the swap wait for it, where the driver can;
// any other cap is kept by waiting between frames.
FrameCap ChooseFrameCap(TForm1& form) {
  const double rate = form.SaverSettings.MaxFrameRate;
  if (rate <= 0) return FrameCap();
  Window* window = form.NativeWindow();
  const double refresh = window != nullptr ? window->RefreshRate() : 0;
  if (refresh > 0 && std::fabs(refresh - rate) < 1 && window->SetSwapInterval(1)) {
    log::Line("frame-cap: " + std::to_string(static_cast<int>(rate)) + " fps by the swap interval");
    return FrameCap();
  }
  log::Line("frame-cap: " + std::to_string(static_cast<int>(rate)) + " fps by sleeping");
  return FrameCap(rate);
}

}  // namespace

void RunMessageLoop(TForm1& form) {
  Platform& platform = form.platform;
  FrameCap cap = ChooseFrameCap(form);
  for (;;) {
    if (form.GLCadencer1.Enabled()) {
      platform.Sleep(form.GLCadencer1.SleepLength);
      if (const double wait = cap.Remaining(platform.Now()); wait > 0)
        platform.WaitForMessages(std::min(wait, form.timers.TimeToNext().value_or(wait)));
    } else {
      const double next = form.timers.TimeToNext().value_or(kIdleWaitSeconds);
      platform.WaitForMessages(std::min(next, kIdleWaitSeconds));
    }
    if (!platform.ProcessMessages()) break;
    form.timers.FireDue();
    if (form.GLCadencer1.Enabled()) {
      if (cap.Remaining(platform.Now()) > 0) continue;  // woken early by a message
      cap.FrameDrawn(platform.Now());
    }
    form.GLCadencer1.Advance();
    form.RenderIfNeeded();
  }
}

}  // namespace gd
