#include "app/command_line.h"

namespace gd {

const char kUsage[] =
    "Usage: glimmerdrift [option]\n"
    "\n"
    "Windows screen-saver arguments:\n"
    "  (none), /c, /c:<id>    open the settings dialog\n"
    "  /s                     run full screen; a key press or a mouse movement ends it\n"
    "  /p <id>                preview inside window <id> (decimal, or hex with 0x)\n"
    "  /a <id>                change the saver password (nothing on Linux)\n"
    "\n"
    "XScreenSaver conventions (Linux; every option also with two dashes):\n"
    "  -root                  draw on the whole screen, watching no input\n"
    "  -window-id <id>        draw into window <id>, watching no input\n"
    "  XSCREENSAVER_WINDOW    environment variable naming that window (hex or decimal);\n"
    "                         a Windows-style argument above takes precedence over it\n"
    "  The saver ends on SIGTERM or when its window goes away.\n"
    "\n"
    "  -max-fps <n>           at most <n> frames per second for this run (0: no limit;\n"
    "                         the stored MaxFrameRate setting otherwise)\n"
    "  -help, --help, -h      this text (-h only on its own)\n"
    "\n"
    "GLIMMERDRIFT_LOG=<file> appends a line per event that matters to <file>.\n";

namespace {

constexpr int kMaxFrameRateLimit = 1000;

// A whole number 0..1000, digits only.
std::optional<int> ParseFrameRate(const std::string& text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n <= kMaxFrameRateLimit ? std::optional<int>(n) : std::nullopt;
}

// "--name" and "-name" are the same option; gives "name", or nothing for other arguments.
std::optional<std::string> OptionName(const std::string& arg) {
  if (arg.size() >= 3 && arg[0] == '-' && arg[1] == '-') return arg.substr(2);
  if (arg.size() >= 2 && arg[0] == '-') return arg.substr(1);
  return std::nullopt;
}

struct Scan {
  std::optional<ModeDecision> hosted;  // from -root or -window-id
  std::vector<std::string> rest;       // the Windows-style arguments
};

// Takes XScreenSaver's options out of `args`; leaves the rest, in order, for the Windows
// rules. Sets command.help or command.error when it meets them.
Scan ScanOptions(const std::vector<std::string>& args, Command& command) {
  Scan scan;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::optional<std::string> name = OptionName(arg);
    if (name == "help") {
      command.help = true;
    } else if (name == "root") {
      if (!scan.hosted) scan.hosted = ModeDecision{SaverMode::kHosted, 0, true};
    } else if (name == "window-id") {
      const auto id = i + 1 < args.size() ? ParseWindowId(args[i + 1]) : std::nullopt;
      if (!id) {
        command.error = arg + " needs a window id (decimal, or hex with 0x)";
        return scan;
      }
      if (!scan.hosted) scan.hosted = ModeDecision{SaverMode::kHosted, *id, false};
      ++i;
    } else if (name == "max-fps") {
      command.max_fps = i + 1 < args.size() ? ParseFrameRate(args[i + 1]) : std::nullopt;
      if (!command.max_fps) {
        command.error = arg + " needs a number of frames per second from 0 to 1000";
        return scan;
      }
      ++i;
    } else {
      scan.rest.push_back(arg);
    }
  }
  return scan;
}

}  // namespace

Command ParseCommand(const std::vector<std::string>& args, const char* xscreensaver_window) {
  Command command;
  if (args.size() == 1 && args[0] == "-h") {
    command.help = true;
    return command;
  }
  Scan scan = ScanOptions(args, command);
  if (command.help || !command.error.empty()) return command;
  if (scan.hosted) {
    command.decision = *scan.hosted;
  } else if (!scan.rest.empty() || xscreensaver_window == nullptr || *xscreensaver_window == 0) {
    command.decision = DecideMode(scan.rest);
  } else if (const auto id = ParseWindowId(xscreensaver_window)) {
    command.decision = {SaverMode::kHosted, *id, false};
  } else {
    command.error =
        std::string("XSCREENSAVER_WINDOW is not a window id: \"") + xscreensaver_window + "\"";
  }
  return command;
}

}  // namespace gd
