// The program's command line: the Windows screen-saver arguments, XScreenSaver's options
// (each with one dash or two, as its hacks accept them) and the XSCREENSAVER_WINDOW
// variable, turned into a mode and the options that hold for this run only.
//
// Precedence: -root and -window-id win; then a Windows-style mode ("/s", "/c", "-c",
// "/p 1234", ...); then XSCREENSAVER_WINDOW; with none of these the settings dialog opens,
// as Windows does for a saver started without arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/screen_saver.h"

namespace gd {

struct Command {
  ModeDecision decision;
  std::optional<int> max_fps;  // -max-fps N: frames per second for this run, 0 no limit
  bool help = false;
  std::string error;  // not empty: the command line cannot be run
};

// `xscreensaver_window` is the variable's value, or null when it is not set.
Command ParseCommand(const std::vector<std::string>& args, const char* xscreensaver_window);

// What --help prints.
extern const char kUsage[];

}  // namespace gd
