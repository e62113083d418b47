// The main loop: while the cadencer runs, sleep its SleepLength, handle messages and
// timers, step the clock and draw; while it is paused, wait for messages or the next
// timer without spending the processor. With a frame cap (SaverSettings.MaxFrameRate) it
// also waits for messages until the next frame is due, or lets the swap wait for the
// display's refresh when the cap equals it (app/frame_cap.h).
#pragma once

#include "app/form1.h"

namespace gd {

void RunMessageLoop(TForm1& form);

}  // namespace gd
