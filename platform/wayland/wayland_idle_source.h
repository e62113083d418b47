// The idle time a Wayland compositor tells its clients: ext_idle_notifier_v1 (KWin, sway
// 1.8 and later, Hyprland), else org_kde_kwin_idle (sway 1.7, older KWin). Both only say
// when the seat has had no input for a time given in advance, and when input comes again;
// both hold back while a client inhibits idling (a video player, the saver itself).
#pragma once

#include <memory>
#include <string>

#include "platform/idle.h"

namespace gd::wayland {

// Nothing, with the reason in `error`, when the compositor of WAYLAND_DISPLAY cannot be
// reached or offers neither protocol. `wake_fd` becomes readable when a termination
// signal comes.
std::unique_ptr<IdleSource> OpenWaylandIdleSource(int wake_fd, std::string& error);

}  // namespace gd::wayland
