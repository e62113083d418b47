// Program entry: reads the command line (the Windows screen-saver arguments, and on Linux
// also XScreenSaver's), creates the main window and the saver component in the order the
// form library would, and runs the message loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/message_loop.h"
#include "app/screen_saver.h"
#include "platform/log.h"

namespace {

constexpr int kExitBadArguments = 2;
constexpr int kExitNoWindow = 3;

const char kUsage[] =
    "Usage: glimmerdrift [option]\n"
    "\n"
    "Windows screen-saver arguments:\n"
    "  (none), /c, /c:<id>    open the settings dialog\n"
    "  /s                     run full screen; a key press or a mouse movement ends it\n"
    "  /p <id>                preview inside window <id> (decimal, or hex with 0x)\n"
    "  /a <id>                change the saver password (nothing on Linux)\n"
    "\n"
    "XScreenSaver conventions (Linux):\n"
    "  -root                  draw on the whole screen, watching no input\n"
    "  -window-id <id>        draw into window <id>, watching no input\n"
    "  XSCREENSAVER_WINDOW    environment variable naming that window (hex or decimal)\n"
    "  The saver ends on SIGTERM or when its window goes away.\n"
    "\n"
    "GLIMMERDRIFT_LOG=<file> appends a line per event that matters to <file>.\n";

struct Command {
  gd::ModeDecision decision;
  bool help = false;
  std::string error;
};

// XScreenSaver's conventions take precedence over the Windows arguments when present.
Command ParseCommand(const std::vector<std::string>& args) {
  Command command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-help" || a == "-h") {
      command.help = true;
    } else if (a == "-root") {
      command.decision = {gd::SaverMode::kHosted, 0, true};
      return command;
    } else if (a == "-window-id") {
      const auto id = i + 1 < args.size() ? gd::ParseWindowId(args[i + 1]) : std::nullopt;
      if (!id) {
        command.error = "-window-id needs a window id";
        return command;
      }
      command.decision = {gd::SaverMode::kHosted, *id, false};
      return command;
    }
  }
  if (command.help) return command;
#ifndef _WIN32
  if (const char* env = std::getenv("XSCREENSAVER_WINDOW"); env != nullptr && *env != '\0') {
    const auto id = gd::ParseWindowId(env);
    if (!id) {
      command.error = std::string("XSCREENSAVER_WINDOW is not a window id: ") + env;
      return command;
    }
    command.decision = {gd::SaverMode::kHosted, *id, false};
    return command;
  }
#endif
  command.decision = gd::DecideMode(args);
  return command;
}

int Run(const Command& command) {
  std::unique_ptr<gd::Platform> platform = gd::CreateSystemPlatform();
  gd::SeededRandom random(static_cast<std::uint64_t>(std::time(nullptr)));
  gd::TForm1 form(*platform, random);
  gd::TScreenSaver saver(*platform, form, form.timers);
  form.AttachScreenSaver(&saver);
  saver.Loaded(command.decision);
  form.Guard([&] { form.FormCreate(); });
  if (saver.EndRequested()) return 0;

  std::unique_ptr<gd::Window> window = platform->CreateWindow(saver.MainWindowOptions(), form);
  if (!window) {
    const std::string message = "Cannot open the saver window: " + platform->LastError();
    gd::log::Line("error: " + message);
    platform->ShowError(message);
    return kExitNoWindow;
  }
  form.AttachWindow(window.get());
  form.Guard([&] { form.FormShow(); });
  window->Show();
  saver.WindowShown(*window);
  gd::log::Line("window: shown " + std::to_string(window->ClientWidth()) + "x" +
                std::to_string(window->ClientHeight()));
  gd::RunMessageLoop(form);
  gd::log::Line("exit");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const Command command = ParseCommand(args);
  if (command.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!command.error.empty()) {
    std::fprintf(stderr, "glimmerdrift: %s\n\n%s", command.error.c_str(), kUsage);
    gd::log::Line("error: " + command.error);
    return kExitBadArguments;
  }
  return Run(command);
}
