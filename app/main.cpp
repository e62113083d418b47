// Program entry: reads the command line (the Windows screen-saver arguments, and on Linux
// also XScreenSaver's), creates the main window and the saver component in the order the
// form library would, and runs the message loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/form1.h"
#include "app/idle_watcher.h"
#include "app/message_loop.h"
#include "app/recorder.h"
#include "app/saver_windows.h"
#include "app/screen_saver.h"
#include "platform/log.h"
#include "platform/stop_flag.h"

namespace {

constexpr int kExitNotStored = 1;  // the settings dialog could not store the settings
constexpr int kExitBadArguments = 2;
constexpr int kExitNoWindow = 3;

// Repeatable runs for benchmarks and tests: -seed or GLIMMERDRIFT_SEED seeds the generator
// instead of the clock, GLIMMERDRIFT_MOLECULE names the first molecule, GLIMMERDRIFT_LOOK
// (0..32) fixes the entry every random look performs.
std::uint64_t Seed(const gd::RunOptions& options) {
  if (options.seed) return *options.seed;
  const char* seed = std::getenv("GLIMMERDRIFT_SEED");
  return seed != nullptr && *seed != '\0' ? std::strtoull(seed, nullptr, 10)
                                          : static_cast<std::uint64_t>(std::time(nullptr));
}

void FixRun(gd::TForm1& form) {
  if (const char* name = std::getenv("GLIMMERDRIFT_MOLECULE")) form.FirstMolecule = name;
  if (const char* look = std::getenv("GLIMMERDRIFT_LOOK"); look != nullptr && *look != '\0') {
    const long k = std::strtol(look, nullptr, 10);
    if (k >= 0 && k <= 32) form.FixedLook = static_cast<int>(k);
  }
}

int Run(const gd::Command& command) {
  std::unique_ptr<gd::Platform> platform = gd::CreateSystemPlatform(command.backend);
  gd::SeededRandom random(Seed(command.options));
  gd::SaverWindows windows(*platform, random);
  gd::TForm1& form = windows.Primary();
  FixRun(form);
  gd::TScreenSaver saver(*platform, form, form.timers);
  form.AttachScreenSaver(&saver);
  form.CommandLineOptions = command.options;
  form.MoleculeFilesOption = command.options.molecule_files;
  saver.Loaded(command.decision);
  form.Guard([&] { form.FormCreate(); });
  if (saver.EndRequested()) {
    if (form.DialogFailed) return kExitNoWindow;
    return form.DialogStoreFailed ? kExitNotStored : 0;
  }
  // A termination signal while starting (a settings file's lock waited for): no window.
  if (gd::StopWasRequested()) {
    gd::log::Line("exit: stopped while starting");
    return 0;
  }

  std::string error;
  if (!windows.Open(saver, error)) {
    const std::string message = "Cannot open the saver window: " + error;
    gd::log::Line("error: " + message);
    platform->ShowError(message);
    return kExitNoWindow;
  }
  gd::RunMessageLoop(windows);
  gd::log::Line("exit");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef _WIN32
  const char* xscreensaver_window = nullptr;
#else
  const char* xscreensaver_window = std::getenv("XSCREENSAVER_WINDOW");
#endif
  const gd::Command command = gd::ParseCommand(args, xscreensaver_window);
  if (command.help) {
    std::fputs(gd::Usage().c_str(), stdout);
    return 0;
  }
  if (!command.error.empty()) {
    std::fprintf(stderr, "glimmerdrift: %s\n(glimmerdrift --help lists the options)\n",
                 command.error.c_str());
    gd::log::Line("error: " + command.error);
    return kExitBadArguments;
  }
  if (command.options.record) return gd::Record(command.options, Seed(command.options), FixRun);
  if (command.watch_idle) return gd::RunIdleWatcher(*command.watch_idle, gd::OpenIdleWatch);
  return Run(command);
}
