// X11's idle time: the MIT-SCREEN-SAVER extension's XScreenSaverQueryInfo, on a display
// connection of its own. The server counts from the last input of any device; a player
// calling XResetScreenSaver (or `xset s reset`) counts as input. XScreenSaverSuspend only
// stops the server's own saver timer and is not visible to other clients.
//
// The watcher asks the server when the threshold could first be reached and sleeps until
// then: a few queries per idle time, none while it sleeps.
#pragma once

#include <memory>
#include <string>

#include "platform/idle.h"

namespace gd::x11 {

// Nothing, with the reason in `error`, when no display can be opened or it lacks the
// extension. `wake_fd` becomes readable when a termination signal comes.
std::unique_ptr<IdleSource> OpenX11IdleSource(int wake_fd, std::string& error);

}  // namespace gd::x11
