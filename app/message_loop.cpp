#include "app/message_loop.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/frame_cap.h"
#include "platform/log.h"

namespace gd {

FrameCap ChooseFrameCap(double rate, Window* window) {
  if (rate <= 0) return FrameCap();
  const double refresh = window != nullptr ? window->RefreshRate() : 0;
  if (refresh > 0 && std::fabs(refresh - rate) < 1 && window->SetSwapInterval(1)) {
    log::Line("frame-cap: " + std::to_string(static_cast<int>(rate)) + " fps by the swap interval");
    return FrameCap();
  }
  log::Line("frame-cap: " + std::to_string(static_cast<int>(rate)) + " fps by sleeping");
  return FrameCap(rate);
}

namespace {

// Longest wait while paused, so a vanished host or a signal is noticed soon.
constexpr double kIdleWaitSeconds = 0.25;

const TForm1* RunningForm(std::span<TForm1* const> forms) {
  for (const TForm1* form : forms)
    if (form->GLCadencer1.Enabled()) return form;
  return nullptr;
}

// A window the system shows no frame of (under a lock screen, on a screen powered down)
// is not drawn, and its animation waits.
bool Hidden(const TForm1& form) {
  Window* window = form.NativeWindow();
  return window != nullptr && !window->FrameWanted();
}

bool AnyDrawn(std::span<TForm1* const> forms) {
  return std::any_of(forms.begin(), forms.end(), [](const TForm1* form) { return !Hidden(*form); });
}

double TimeToNextTimer(std::span<TForm1* const> forms) {
  double next = kIdleWaitSeconds;
  for (TForm1* form : forms) next = std::min(next, form->timers.TimeToNext().value_or(next));
  return next;
}

// With `windows`, the forms follow the monitors that come and go between rounds.
void Loop(std::span<TForm1* const> forms, SaverWindows* windows) {
  Platform& platform = forms.front()->platform;
  FrameCap cap =
      ChooseFrameCap(forms.front()->SaverSettings.MaxFrameRate, forms.front()->NativeWindow());
  for (;;) {
    const TForm1* running = RunningForm(forms);
    if (running != nullptr && AnyDrawn(forms)) {
      platform.Sleep(running->GLCadencer1.SleepLength);
      if (const double wait = cap.Remaining(platform.Now()); wait > 0)
        platform.WaitForMessages(std::min(wait, TimeToNextTimer(forms)));
    } else {
      platform.WaitForMessages(TimeToNextTimer(forms));
    }
    if (!platform.ProcessMessages()) break;
    if (windows != nullptr) {
      windows->FollowMonitors();
      forms = windows->Forms();
    }
    for (TForm1* form : forms) {
      form->UserMols.Update();  // what the molecule worker finished, taken between frames
      form->timers.FireDue();
    }
    if (RunningForm(forms) != nullptr && AnyDrawn(forms)) {
      if (cap.Remaining(platform.Now()) > 0) continue;  // woken early by a message
      cap.FrameDrawn(platform.Now());
    }
    for (TForm1* form : forms) {
      if (Hidden(*form)) continue;
      form->GLCadencer1.Advance();
      form->RenderIfNeeded();
    }
  }
}

}  // namespace

void RunMessageLoop(SaverWindows& windows) {
  Loop(windows.Forms(), &windows);
}

void RunMessageLoop(std::span<TForm1* const> forms) {
  Loop(forms, nullptr);
}

void RunMessageLoop(TForm1& form) {
  TForm1* const forms[] = {&form};
  RunMessageLoop(forms);
}

}  // namespace gd
