#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string_view>

#include "molecules/catalogue.h"

namespace gd {

namespace {

// [SECTION] Options for one run
// Each row reads one option into RunOptions. To add an option: a field in RunOptions, a
// row here (--help, the man page and the XScreenSaver option file list it), and the use of
// the field where the setting takes effect.
struct RunOptionRow {
  const char* name;      // without its dashes
  const char* argument;  // the value's name in --help; null for a flag
  const char* help;
  // Reads `value` (empty for a flag) into `options`; gives an error text, empty when fine.
  std::string (*read)(std::string_view value, RunOptions& options);
  // A flag that takes a whole number as its value when one follows (-fps, --fps 30).
  bool number_may_follow = false;
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

std::string MoleculeList() {
  std::string list;
  for (const char* name : MoleculeNames) list += (list.empty() ? "" : ", ") + Lower(name);
  return list;
}

bool IsWholeNumber(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a user means as a number, right or wrong: "30", "-5", "1.5", "+2", ".5". After a
// flag that takes a number when one follows, it is that flag's value (and may be refused),
// never an argument of its own.
bool LooksLikeANumber(std::string_view text) {
  if (text.empty()) return false;
  const char first = text[0];
  if (first >= '0' && first <= '9') return true;
  return text.size() >= 2 && (first == '-' || first == '+' || first == '.') && text[1] >= '0' &&
         text[1] <= '9';
}

// A whole number from `low` to `high`, digits only; nothing when it is not.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t low,
                                         std::uint64_t high) {
  if (!IsWholeNumber(text) || text.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : text) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  if (n < low || n > high) return std::nullopt;
  return n;
}

constexpr int kMaxRecordFps = 240;

// Without a value the frame counter; with one, the recording's frames per second.
std::string ReadFps(std::string_view value, RunOptions& options) {
  if (value.empty()) {
    options.show_fps = true;
    return {};
  }
  const auto fps = WholeNumber(value, 1, kMaxRecordFps);
  if (!fps) return "needs a number of frames per second from 1 to 240";
  options.record_fps = static_cast<int>(*fps);
  return {};
}

// "lsd,Caffeine": names of the catalogue, in any letter case, separated by commas. An
// empty list (what a settings program passes for an empty field) leaves the stored choice.
std::string ReadMolecules(std::string_view value, RunOptions& options) {
  decltype(TSaverSettings::ShowRes) chosen{};
  bool any = false;
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view item = Trim(value.substr(0, comma));
    if (!item.empty()) {
      const std::string name = Lower(item);
      int index = 0;
      while (index < kMoleculeCount && Lower(MoleculeNames[index]) != name) ++index;
      if (index == kMoleculeCount)
        return "unknown molecule \"" + std::string(item) +
               "\"; the molecules are: " + MoleculeList();
      chosen[index] = 1;
      any = true;
    }
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  if (any) options.molecules = chosen;
  return {};
}

// A whole number 0..1000, digits only.
std::string ReadMaxFps(std::string_view value, RunOptions& options) {
  const auto n = WholeNumber(value, 0, kMaxFrameRateLimit);
  if (!n) return "needs a number of frames per second from 0 to 1000 (0: no limit)";
  options.max_frame_rate = static_cast<std::uint32_t>(*n);
  return {};
}

std::string ReadMoleculeFiles(std::string_view value, RunOptions& options) {
  if (value.empty()) return "needs a file or folder";
  options.molecule_files = std::string(value);
  return {};
}

std::string ReadSeed(std::string_view value, RunOptions& options) {
  options.seed = WholeNumber(value, 0, 9'999'999'999'999'999'999u);
  return options.seed ? std::string() : "needs a whole number (up to 19 digits)";
}

std::string ReadRecord(std::string_view value, RunOptions& options) {
  if (value.empty()) return "needs a file name";
  options.record = std::string(value);
  return {};
}

constexpr double kMaxRecordSeconds = 3600;

// Seconds as "12" or "2.5", at most an hour; nothing when it is not such a number.
std::optional<double> Seconds(std::string_view value) {
  const std::size_t point = value.find('.');
  const std::string_view whole = value.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view("0") : value.substr(point + 1);
  if (whole.size() > 4 || fraction.size() > 6 || !IsWholeNumber(whole) || !IsWholeNumber(fraction))
    return std::nullopt;
  // All digits as one whole number over a power of ten: "20.1" is exactly 201 / 10.
  std::uint64_t digits = 0, scale = 1;
  for (const char c : whole) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  for (const char c : fraction) {
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    scale *= 10;
  }
  const double seconds = static_cast<double>(digits) / static_cast<double>(scale);
  if (seconds > kMaxRecordSeconds) return std::nullopt;
  return seconds;
}

std::string ReadSeconds(std::string_view value, RunOptions& options) {
  options.record_seconds = Seconds(value);
  if (options.record_seconds > 0) return {};
  options.record_seconds.reset();
  return "needs a number of seconds above 0 and up to 3600, such as 10 or 2.5";
}

std::string ReadStart(std::string_view value, RunOptions& options) {
  options.record_start = Seconds(value);
  return options.record_start ? std::string()
                              : "needs a number of seconds from 0 to 3600, such as 20 or 2.5";
}

constexpr int kMinRecordSide = 16;
// 4096x4096 already costs about 700 MB while a WebP is made (8192x8192 took 2.4 GB).
constexpr int kMaxRecordSide = 4096;

// "1280x720": width and height in pixels, each from 16 to 4096.
std::string ReadSize(std::string_view value, RunOptions& options) {
  const std::size_t x = value.find_first_of("xX");
  const auto width = WholeNumber(value.substr(0, x), kMinRecordSide, kMaxRecordSide);
  const auto height = x == std::string_view::npos
                          ? std::nullopt
                          : WholeNumber(value.substr(x + 1), kMinRecordSide, kMaxRecordSide);
  if (!width || !height) return "needs a size such as 1280x720 (each side from 16 to 4096)";
  options.record_size = FrameSize{static_cast<int>(*width), static_cast<int>(*height)};
  return {};
}

std::string ReadQuality(std::string_view value, RunOptions& options) {
  const auto quality = WholeNumber(value, 0, 100);
  if (!quality) return "needs a number from 0 (smallest) to 100 (best)";
  options.record_quality = static_cast<int>(*quality);
  return {};
}

std::string ReadBackend(std::string_view value, RunOptions& options) {
  const std::string name = Lower(value);
  if (name == "x11") {
    options.backend = Backend::kX11;
  } else if (name == "wayland") {
    options.backend = Backend::kWayland;
  } else {
    return "needs x11 or wayland";
  }
  return {};
}

const RunOptionRow kRunOptions[] = {
    {"fps", nullptr, "show the frame counter", ReadFps, true},
    {"molecules", "<a,b,...>", "show only these molecules (names below, any letter case)",
     ReadMolecules},
    {"max-fps", "<n>", "draw at most n frames a second (0: as many as it can)", ReadMaxFps},
    {"molecule-files", "<path>",
     "show the molecules of this file or folder too (MOL/SDF, PDB, mmCIF, XYZ, .gz)",
     ReadMoleculeFiles},
    {"seed", "<n>", "seed the random draws (default: GLIMMERDRIFT_SEED, else the clock)", ReadSeed},
    {"backend", "<x11|wayland>",
     "draw through X11 or Wayland (Linux; default: Wayland where WAYLAND_DISPLAY answers)",
     ReadBackend},
};

#ifdef GD_HAVE_WEBP
#define GD_WEBP_NOTE ""
#else
#define GD_WEBP_NOTE " (not in this build)"
#endif

// Options of a recording (app/recorder.h).
const RunOptionRow kRecordOptions[] = {
    {"record", "<file>",
     "draw into <file> instead of a window, then end:\n"
     "name.webp  an animated WebP" GD_WEBP_NOTE "\n"
     "name.png   the last frame\n"
     "name/      numbered PNGs in a folder (also a name\n"
     "           without an extension)",
     ReadRecord},
    {"seconds", "<n>", "of saver time to record (default 10)", ReadSeconds},
    {"start", "<s>", "saver time before the first frame (default 0; the help fades at 20)",
     ReadStart},
    {"size", "<w>x<h>",
     "the picture's size in pixels (default 1280x720;\n"
     "each side 16 to 4096: 4096x4096 takes about 700 MB)",
     ReadSize},
    {"fps", "<n>", "frames per second of saver time (default 30)", ReadFps},
    {"quality", "<q>", "of a WebP, 0 (smallest) to 100 (best; default 80)", ReadQuality},
};

const RunOptionRow* FindRunOption(std::string_view name) {
  for (const RunOptionRow& row : kRunOptions)
    if (name == row.name) return &row;
  for (const RunOptionRow& row : kRecordOptions)
    if (name == row.name) return &row;
  return nullptr;
}

// [SECTION] Scanning the arguments

// "--name" and "-name" are the same option; gives "name", or nothing for other arguments.
std::optional<std::string> OptionName(const std::string& arg) {
  if (arg.size() >= 3 && arg[0] == '-' && arg[1] == '-') return arg.substr(2);
  if (arg.size() >= 2 && arg[0] == '-') return arg.substr(1);
  return std::nullopt;
}

struct Scan {
  std::optional<ModeDecision> hosted;  // from -root or -window-id
  std::vector<std::string> rest;       // the Windows-style arguments
  std::vector<std::string> run_args;   // the run options, as given
  std::string recording_option;        // the first option of a recording, as given
  bool recording_fps = false;          // ... which was --fps <n>
};

constexpr std::uint32_t kMaxWatchMinutes = 9999;

// "--watch-idle", "--watch-idle 5", "--watch-idle=5": the next argument is taken as the
// minutes when it is a number.
void ScanWatchIdle(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                   Command& command) {
  IdleWatchRequest request;
  std::string shown = args[i];  // as the error names it
  std::optional<std::string_view> value;
  if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
    value = name.substr(equals + 1);
  } else if (i + 1 < args.size() &&
             (LooksLikeANumber(args[i + 1]) || (args[i + 1][0] != '-' && args[i + 1][0] != '/'))) {
    // "-5", "1.5" and "abc" are meant as minutes (and refused), not as a saver mode.
    value = args[++i];
    shown += " " + args[i];
  }
  if (value) {
    const std::optional<std::uint64_t> minutes = WholeNumber(*value, 1, kMaxWatchMinutes);
    if (!minutes) {
      command.error = shown + ": needs a whole number of minutes from 1 to " +
                      std::to_string(kMaxWatchMinutes) + " (none: the IdleMinutes setting)";
      return;
    }
    request.minutes = static_cast<std::uint32_t>(*minutes);
  }
  command.watch_idle = request;
}

// Whether `arg` is one of the options this command line knows (the value an option
// needs is never one: "--record --seconds 5" lacks the file's name).
bool IsKnownOption(const std::string& arg) {
  const std::optional<std::string> name = OptionName(arg);
  if (!name) return false;
  const std::string bare = name->substr(0, name->find('='));
  return bare == "help" || bare == "root" || bare == "window-id" || bare == "watch-idle" ||
         FindRunOption(bare) != nullptr;
}

// Reads the run option `name` (its value from "name=value" or the next argument).
// Gives its row, or null when `name` is no run option.
const RunOptionRow* ScanRunOption(const std::vector<std::string>& args, std::size_t& i,
                                  const std::string& name, Command& command) {
  const std::size_t equals = name.find('=');
  const RunOptionRow* row = FindRunOption(std::string_view(name).substr(0, equals));
  if (row == nullptr) return nullptr;
  const std::string& option = args[i];
  std::string_view value;
  if (equals != std::string::npos) {
    if (row->argument == nullptr && !row->number_may_follow) {
      command.error = option + ": -" + row->name + " takes no value";
      return row;
    }
    value = std::string_view(name).substr(equals + 1);
  } else if (row->argument != nullptr) {
    if (i + 1 >= args.size() || IsKnownOption(args[i + 1])) {
      command.error = option + " needs a value: " + row->argument;
      if (i + 1 < args.size()) command.error += ", not the option " + args[i + 1];
      return row;
    }
    value = args[++i];
  } else if (row->number_may_follow && i + 1 < args.size() && LooksLikeANumber(args[i + 1])) {
    value = args[++i];
  }
  const std::string error = row->read(value, command.options);
  if (!error.empty()) command.error = option + ": " + error;
  return row;
}

bool HasRecordingOption(const RunOptions& options) {
  return options.record_seconds || options.record_start || options.record_size ||
         options.record_fps || options.record_quality;
}

// Takes XScreenSaver's options and the run options out of `args`; leaves the rest, in
// order, for the Windows rules. Sets command.help or command.error when it meets them.
Scan ScanOptions(const std::vector<std::string>& args, Command& command) {
  Scan scan;
  for (std::size_t i = 0; i < args.size() && command.error.empty(); ++i) {
    const std::string& arg = args[i];
    const std::optional<std::string> name = OptionName(arg);
    const bool had_recording_option = HasRecordingOption(command.options);
    const RunOptionRow* row = nullptr;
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
      // A settings program previews a hack by adding --window-id to its usual command
      // line, which may hold -root: the window wins.
      if (!scan.hosted || scan.hosted->full_screen_host)
        scan.hosted = ModeDecision{SaverMode::kHosted, *id, false};
      ++i;
    } else if (name == "watch-idle" || (name && name->starts_with("watch-idle="))) {
      ScanWatchIdle(args, i, *name, command);
    } else if (const std::size_t first = i;
               name && (row = ScanRunOption(args, i, *name, command)) != nullptr) {
      const auto begin = args.begin() + static_cast<std::ptrdiff_t>(first);
      const auto end = args.begin() + static_cast<std::ptrdiff_t>(i) + 1;
      scan.run_args.insert(scan.run_args.end(), begin, end);
      if (scan.recording_option.empty() && !had_recording_option &&
          HasRecordingOption(command.options)) {
        for (auto it = begin; it != end; ++it)
          scan.recording_option += (it == begin ? "" : " ") + *it;
        scan.recording_fps = std::string_view(row->name) == "fps";
      }
    } else {
      scan.rest.push_back(arg);
    }
  }
  return scan;
}

// Appends `words` (", "-separated) to `text`, wrapped at 80 columns after `indent`.
void AppendWrapped(std::string& text, const std::string& words, const std::string& indent) {
  std::size_t column = 0;
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(start, end - start);
    if (column == 0 || column + 1 + word.size() > 80) {
      text += (column == 0 ? "" : "\n") + indent + word;
      column = indent.size() + word.size();
    } else {
      text += " " + word;
      column += 1 + word.size();
    }
    start = end + 1;
  }
  text += "\n";
}

constexpr std::size_t kHelpColumn = 25;

void AppendRows(std::string& text, std::span<const RunOptionRow> rows, const char* dashes) {
  for (const RunOptionRow& row : rows) {
    std::string left = std::string("  ") + dashes + row.name;
    if (row.argument != nullptr) left += std::string(" ") + row.argument;
    left.resize(std::max<std::size_t>(left.size() + 1, kHelpColumn), ' ');
    // A help of several lines continues under its first.
    for (const char c : std::string_view(row.help))
      left += c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, c);
    text += left + "\n";
  }
}

// A window id is an X11 window's: the preview's host and XScreenSaver's window.
bool DrawsIntoXWindow(const ModeDecision& decision) {
  return decision.mode == SaverMode::kPreview ||
         (decision.mode == SaverMode::kHosted && !decision.full_screen_host);
}

std::string NotAWindowId(const char* xscreensaver_window) {
  return std::string("XSCREENSAVER_WINDOW is not a window id: \"") + xscreensaver_window + "\"";
}

// The options of a recording go with --record, and a recording with no window to draw in.
std::string RecordingError(const RunOptions& options, const Scan& scan) {
  if (!options.record) {
    if (scan.recording_fps)
      return scan.recording_option +
             ": a number after -fps is a recording's frame rate, which goes with --record "
             "<file>; -fps alone shows the frame counter, -max-fps <n> caps the frame rate";
    if (!scan.recording_option.empty())
      return scan.recording_option +
             ": --seconds, --start, --size, --fps <n> and --quality go with --record <file>";
    return {};
  }
  if (scan.hosted) return "--record draws without a window: leave out -root and -window-id";
  if (!scan.rest.empty())
    return "--record draws without a window: leave out \"" + scan.rest.front() + "\"";
  return {};
}

// A host always names the window a preview draws into; a preview without one would cover
// the screen instead, and window 0 is none.
std::string PreviewWindowError(const std::vector<std::string>& rest) {
  const std::optional<std::string> id = HandleArgument(rest);
  if (!id) return rest.front() + " needs the id of the window to preview in: /p <id> or /p:<id>";
  const std::optional<NativeWindow> window = ParseWindowId(*id);
  if (!window || *window == 0)
    return rest.front() + ": \"" + *id +
           "\" is not a window id (a number from 1 to 4294967295, or hex with 0x)";
  return {};
}

}  // namespace

std::string Usage() {
  std::string text =
      "Usage: glimmerdrift [option]...\n"
      "\n"
      "Windows screen-saver arguments:\n"
      "  (none), /c, /c:<id>    open the settings dialog\n"
      "  /s                     run full screen; a key press or a mouse movement ends it\n"
      "  /p <id>, /p:<id>       preview inside window <id> (decimal, or hex with 0x)\n"
      "  /a <id>                change the saver password (nothing on Linux)\n"
      "\n"
      "XScreenSaver conventions (Linux; every option also with two dashes):\n"
      "  -root                  draw on the whole screen (in XSCREENSAVER_WINDOW when set),\n"
      "                         watching no input\n"
      "  -window-id <id>        draw into window <id>, watching no input\n"
      "  XSCREENSAVER_WINDOW    environment variable naming that window (hex or decimal);\n"
      "                         a Windows-style argument above takes precedence over it\n"
      "  The saver ends on SIGTERM or when its window goes away.\n"
      "\n"
      "For this run only, over the stored settings and never stored (with any of the above;\n"
      "one dash or two; a value also as --name=value):\n";
  AppendRows(text, kRunOptions, "-");
  text += "  Molecules:\n";
  AppendWrapped(text, MoleculeList(), "    ");
  text +=
      "\n"
      "A recording, without a window or a display (with -molecules, -seed, -fps):\n";
  AppendRows(text, kRecordOptions, "--");
  text +=
      "  Exit status 0 when written, 1 when it could not be, 2 for bad options, 3 without\n"
      "  OpenGL, 130 when interrupted (nothing is left behind).\n"
      "\n"
      "Starting on idle (Linux; one dash or two):\n"
      "  -watch-idle [minutes]  stay in the background; after this many minutes without\n"
      "                         input (default: the IdleMinutes setting, 10) start the saver\n"
      "                         full screen with the options above, wait for it to end and\n"
      "                         watch again. One watcher per display; SIGTERM ends it and\n"
      "                         the saver it started.\n"
      "On Linux the desktop's own lock and blank or power-off delays keep running while\n"
      "the saver shows (however it was started); it ends when the session locks, the\n"
      "X screen saver turns on or a locker takes the keyboard. Keep those delays longer\n"
      "than the idle time.\n"
      "\n"
      "  -help, --help, -h      this text (-h only on its own)\n"
      "  Exit status 0 when it ended normally, 1 when the settings dialog could not store\n"
      "  the settings, 2 for bad options, 3 when its window cannot be opened.\n"
      "\n"
      "GLIMMERDRIFT_LOG=<file> appends a line per event that matters to <file>.\n";
  return text;
}

Command ParseCommand(const std::vector<std::string>& args, const char* xscreensaver_window) {
  Command command;
  if (args.size() == 1 && args[0] == "-h") {
    command.help = true;
    return command;
  }
  Scan scan = ScanOptions(args, command);
  if (command.help || !command.error.empty()) return command;
  command.error = RecordingError(command.options, scan);
  if (command.watch_idle && command.options.record)
    command.error = "--watch-idle starts the saver on the screen: it goes without --record";
  if (command.options.record || !command.error.empty()) return command;
  if (command.watch_idle) {
    // The watcher starts the run mode itself; XSCREENSAVER_WINDOW is the daemon's business.
    if (scan.hosted || !scan.rest.empty())
      command.error =
          "--watch-idle starts the saver itself: it goes with no saver mode, only "
          "with the options for the run (the saver it starts takes them)";
    command.watch_idle->saver_args = std::move(scan.run_args);
    return command;
  }
  if (scan.hosted && scan.hosted->full_screen_host && xscreensaver_window != nullptr &&
      *xscreensaver_window != 0) {
    // -root under the XScreenSaver daemon draws into the window it provides, one per
    // monitor, as every hack does; a window of our own would cover the whole screen.
    if (const auto id = ParseWindowId(xscreensaver_window)) {
      command.decision = {SaverMode::kHosted, *id, false};
    } else {
      command.error = NotAWindowId(xscreensaver_window);
    }
  } else if (scan.hosted) {
    command.decision = *scan.hosted;
  } else if (!scan.rest.empty() || xscreensaver_window == nullptr || *xscreensaver_window == 0) {
    command.decision = DecideMode(scan.rest);
    if (command.decision.mode == SaverMode::kPreview) command.error = PreviewWindowError(scan.rest);
  } else if (const auto id = ParseWindowId(xscreensaver_window)) {
    command.decision = {SaverMode::kHosted, *id, false};
  } else {
    command.error = NotAWindowId(xscreensaver_window);
  }
  command.backend = command.options.backend.value_or(
      DrawsIntoXWindow(command.decision) ? Backend::kX11 : Backend::kAny);
  return command;
}

}  // namespace gd
