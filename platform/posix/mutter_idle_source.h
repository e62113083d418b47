// GNOME's idle time: mutter's org.gnome.Mutter.IdleMonitor on the session bus, which serves
// GNOME on Wayland (where no idle protocol is offered to clients) and on X11 alike.
// An idle watch (AddIdleWatch) wakes the watcher when the idle time crosses the threshold
// (WatchFired); GetIdletime tells where it stands. Mutter holds its watches back while the
// session manager's inhibitors hold idling off.
#pragma once

#include <memory>
#include <string>

#include "platform/idle.h"

namespace gd::posix {

// Nothing, with the reason in `error`, when no idle monitor answers on the session bus.
// `wake_fd` becomes readable when a termination signal comes.
std::unique_ptr<IdleSource> OpenMutterIdleSource(int wake_fd, std::string& error);

}  // namespace gd::posix
