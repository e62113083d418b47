// The program's command line: the Windows screen-saver arguments, XScreenSaver's options
// (each with one dash or two, as its hacks accept them) and the XSCREENSAVER_WINDOW
// variable, turned into a mode and the options that hold for this run only.
//
// Options such as -fps and -molecules set things for this run only (app/run_options.h);
// they go with any mode.
//
// Precedence: -window-id wins, then -root (a settings program previews a hack by adding
// --window-id to a command line that may hold -root), which draws into XSCREENSAVER_WINDOW
// when it is set, as XScreenSaver's daemon asks of its hacks; then a Windows-style mode ("/s",
// "/c", "-c", "/p 1234", ...); then XSCREENSAVER_WINDOW; with none of these the settings
// dialog opens, as Windows does for a saver started without arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "app/screen_saver.h"

namespace gd {

// --watch-idle [MINUTES]: the idle watcher runs instead of a saver mode.
struct IdleWatchRequest {
  std::optional<std::uint32_t> minutes;  // nothing: the IdleMinutes setting
  std::vector<std::string> saver_args;   // the run options as given, for the saver it starts
};

struct Command {
  ModeDecision decision;
  std::optional<IdleWatchRequest> watch_idle;
  RunOptions options;
  // -backend, else X11 for the forms that name an X window, else the system's choice.
  Backend backend = Backend::kAny;
  bool help = false;
  std::string error;  // not empty: the command line cannot be run
};

// `xscreensaver_window` is the variable's value, or null when it is not set.
Command ParseCommand(const std::vector<std::string>& args, const char* xscreensaver_window);

// What --help prints.
std::string Usage();

}  // namespace gd
