// The main loop: while the cadencer runs, sleep its SleepLength, handle messages and
// timers, step the clock and draw; while it is paused, wait for messages or the next
// timer without spending the processor.
#pragma once

#include "app/form1.h"

namespace gd {

void RunMessageLoop(TForm1& form);

}  // namespace gd
