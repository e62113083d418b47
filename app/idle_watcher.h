// The idle watcher (glimmerdrift --watch-idle): waits until the user has given no input for
// the idle time, starts the saver's run mode as a child process, waits for it to end and
// watches again. It never starts while the session is locked or something holds the screen
// saver off (a player, a presentation): it waits, looking again every few seconds, and
// starts once the hold is gone if the user is still away. Where the idle time comes from
// and how the saver is run is the platform's (platform/idle.h).
//
// Log lines: "idle: watching via <source>, N min", "idle: starting saver",
// "idle: saver ended (code N)", "idle: inhibited by <what>", "idle: session locked,
// waiting", "idle: the screen is blanked, waiting"; a hold is logged when it begins or
// changes.
#pragma once

#include <string>

#include "app/command_line.h"
#include "platform/idle.h"

namespace gd {

struct IdleWatchSettings {
  double seconds = 600;        // the idle time
  std::string amount;          // the idle time as the log says it: "10 min"
  double recheck_seconds = 5;  // how often a hold is looked at again
};

// Exit codes of the watcher.
inline constexpr int kExitWatchStopped = 0;  // a termination signal, or IdleMinutes 0
inline constexpr int kExitNoIdleSource = 3;  // nothing tells the idle time, or it failed
inline constexpr int kExitAlreadyWatching = 4;

// The loop, until a termination signal (kExitWatchStopped) or the source fails.
int WatchIdle(IdleSource& source, IdleSession& session, const IdleWatchSettings& settings);

// --watch-idle: the idle time from the request, else from IdleMinutes (0: ends at once);
// GLIMMERDRIFT_IDLE_SECONDS, for tests, gives it in seconds instead. `open` is the system's
// OpenIdleWatch (platform/idle.h).
using OpenIdleWatchFunction = IdleWatch (*)(const std::vector<std::string>& saver_args);
int RunIdleWatcher(const IdleWatchRequest& request, OpenIdleWatchFunction open);

}  // namespace gd
