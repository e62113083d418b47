// Windows starts the screen saver itself, after the wait its Screen Saver settings give.
#include "platform/idle.h"

namespace gd {

IdleWatch OpenIdleWatch(const std::vector<std::string>&) {
  IdleWatch watch;
  watch.status = IdleWatch::kUnsupported;
  watch.error =
      "on Windows the system starts the screen saver itself: choose the wait in its "
      "Screen Saver settings";
  return watch;
}

}  // namespace gd
