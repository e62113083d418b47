#include "app/message_loop.h"

#include <algorithm>

namespace gd {
namespace {

// Longest wait while paused, so a vanished host or a signal is noticed soon.
constexpr double kIdleWaitSeconds = 0.25;

}  // namespace

void RunMessageLoop(TForm1& form) {
  Platform& platform = form.platform;
  for (;;) {
    if (form.GLCadencer1.Enabled()) {
      platform.Sleep(form.GLCadencer1.SleepLength);
    } else {
      const double next = form.timers.TimeToNext().value_or(kIdleWaitSeconds);
      platform.WaitForMessages(std::min(next, kIdleWaitSeconds));
    }
    if (!platform.ProcessMessages()) break;
    form.timers.FireDue();
    form.GLCadencer1.Advance();
    form.RenderIfNeeded();
  }
}

}  // namespace gd
