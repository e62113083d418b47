// The main loop: while a cadencer runs, sleep its SleepLength, handle messages and timers,
// step the clocks and draw; while every one is paused, wait for messages or the next timer
// without spending the processor. Several forms (one per monitor) share the loop, the
// platform's clock and the frame cap; each keeps its own timers and cadencer. With a frame
// cap (SaverSettings.MaxFrameRate of the first form) it also waits for messages until the
// next frame is due, or lets the swap wait for the display's refresh when the cap equals
// it (app/frame_cap.h).
#pragma once

#include <span>

#include "app/form1.h"
#include "app/saver_windows.h"

namespace gd {

// The saver's windows, following the monitors that come and go while it runs.
void RunMessageLoop(SaverWindows& windows);
void RunMessageLoop(std::span<TForm1* const> forms);
void RunMessageLoop(TForm1& form);

}  // namespace gd
