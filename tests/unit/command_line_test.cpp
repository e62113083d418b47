/*
 * Checks how the command line and the XSCREENSAVER_WINDOW variable become one command: a saver
 * mode with its window, options for this run, a backend, an idle watch, a help request or an error
 * text. The tests are tables of argument lists passed to ParseCommand, with the expected fields or
 * the pieces of text an error must contain. Errors come back as text in the command and are not
 * thrown, so each accepted row first requires that text to be empty. The usage text is checked
 * too, so that options and molecule names stay listed there.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "molecules/catalogue.h"

namespace gd {
namespace {

// full_screen_host is true only for -root with no window id at hand. Once an id is known, from the
// arguments or the variable, the saver draws into that window instead.
struct CommandCase {
  std::vector<std::string> args;
  const char* env;  // XSCREENSAVER_WINDOW, null when unset
  SaverMode mode;
  NativeWindow handle;
  bool full_screen_host;
};

// A mode given in the Windows style wins over the variable, and an explicit window id does too, so
// a malformed "zz" is not even an error there. An empty variable counts as unset: alone it gives
// the dialog, and with -root the full screen.
TEST(ParseCommand, ChoosesTheModeFromArgumentsAndVariable) {
  const CommandCase cases[] = {
      {{}, nullptr, SaverMode::kConfigure, 0, false},
      {{}, "", SaverMode::kConfigure, 0, false},
      {{}, "0x2a", SaverMode::kHosted, 42, false},
      {{}, "77", SaverMode::kHosted, 77, false},
      {{"-root"}, nullptr, SaverMode::kHosted, 0, true},
      // -root under the daemon: into the window it provides.
      {{"--root"}, "0x2a", SaverMode::kHosted, 42, false},
      {{"-root"}, "", SaverMode::kHosted, 0, true},
      {{"-window-id", "0x10"}, nullptr, SaverMode::kHosted, 16, false},
      {{"--window-id", "0x10"}, "zz", SaverMode::kHosted, 16, false},
      // The settings program's preview: its command line with --window-id added.
      {{"--root", "--window-id", "0x10"}, nullptr, SaverMode::kHosted, 16, false},
      {{"-window-id", "17", "-root"}, nullptr, SaverMode::kHosted, 17, false},
      {{"/s"}, nullptr, SaverMode::kRun, 0, false},
      // A Windows-style mode wins over the variable, even a malformed one.
      {{"/s"}, "0x2a", SaverMode::kRun, 0, false},
      {{"/c"}, "zz", SaverMode::kConfigure, 0, false},
      {{"-c"}, "zz", SaverMode::kConfigure, 0, false},
      {{"/p", "99"}, "zz", SaverMode::kPreview, 99, false},
      // Some hosts join the id to the mode, as "/c:<id>" does.
      {{"/p:123"}, nullptr, SaverMode::kPreview, 123, false},
      {{"/P:0x2a"}, "zz", SaverMode::kPreview, 42, false},
      // -h is help only on its own; elsewhere it is a Windows-style argument.
      {{"-h", "5"}, nullptr, SaverMode::kRun, 5, false},
  };
  for (const CommandCase& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    // The variable is part of the row's name, since rows with the same arguments differ only in
    // it.
    joined += c.env ? std::string("env=") + c.env : "";
    const Command command = ParseCommand(c.args, c.env);
    EXPECT_TRUE(command.error.empty()) << joined << ": " << command.error;
    EXPECT_FALSE(command.help) << joined;
    EXPECT_EQ(command.decision.mode, c.mode) << joined;
    EXPECT_EQ(command.decision.handle, c.handle) << joined;
    EXPECT_EQ(command.decision.full_screen_host, c.full_screen_host) << joined;
  }
}

// The option may stand before or after the mode and does not disturb it. Both 0 and 1000 are
// accepted, and an option not given stays empty, which differs from a given 0.
TEST(ParseCommand, MaxFpsHoldsForThisRunWithEitherDash) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::uint32_t> max_fps;
    SaverMode mode;
  };
  const Case cases[] = {
      {{"/s"}, std::nullopt, SaverMode::kRun},
      {{"-max-fps", "30", "/s"}, 30, SaverMode::kRun},
      {{"/s", "--max-fps", "0"}, 0, SaverMode::kRun},
      {{"-root", "-max-fps", "60"}, 60, SaverMode::kHosted},
      {{"--max-fps", "1000", "/p", "7"}, 1000, SaverMode::kPreview},
  };
  for (const Case& c : cases) {
    const Command command = ParseCommand(c.args, nullptr);
    EXPECT_TRUE(command.error.empty()) << c.args[0] << ": " << command.error;
    EXPECT_EQ(command.options.max_frame_rate, c.max_fps) << c.args[0];
    EXPECT_EQ(command.decision.mode, c.mode) << c.args[0];
  }
  // 4294967326 is 2^32 + 30: refused, never wrapped round to 30.
  for (const char* bad : {"", "-1", "1001", "30fps", "3.5", "99999", "4294967326"}) {
    // Each bad value must fail as a whole: trailing text, a fraction, a sign and an empty value
    // are refused, not cut down to the part that reads as a number.
    const Command command = ParseCommand({"-max-fps", bad, "/s"}, nullptr);
    EXPECT_NE(command.error.find("-max-fps"), std::string::npos) << bad << ": " << command.error;
  }
  // With nothing after it the option lacks its value, and the error repeats the spelling typed,
  // here with two dashes.
  EXPECT_NE(ParseCommand({"/s", "--max-fps"}, nullptr).error.find("--max-fps"), std::string::npos);
  EXPECT_NE(Usage().find("-max-fps"), std::string::npos);
}

TEST(ParseCommand, HelpAndErrors) {
  for (const char* help : {"-h", "-help", "--help"}) {
    EXPECT_TRUE(ParseCommand({help}, nullptr).help) << help;
  }
  // The long form is recognised after a saver mode too, unlike -h, which needs to stand alone.
  EXPECT_TRUE(ParseCommand({"/s", "--help"}, nullptr).help);

  const Command no_id = ParseCommand({"--window-id"}, nullptr);
  EXPECT_NE(no_id.error.find("--window-id"), std::string::npos) << no_id.error;
  // Not cut to 32 bits: 0x10000050d would draw on window 0x50d.
  for (const char* id : {"0xzz", "0x10000050d", "4294967296"})
    EXPECT_FALSE(ParseCommand({"-window-id", id}, nullptr).error.empty()) << id;
  // The highest 32-bit value is still a valid id; one more, 4294967296, is refused above.
  EXPECT_TRUE(ParseCommand({"-window-id", "0xffffffff"}, nullptr).error.empty());

  // Neither an empty command line nor -root overrides the variable, so here a malformed value does
  // matter. The error must name both the variable and its content, because the user did not type
  // it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-root"}}) {
    const Command bad_env = ParseCommand(args, "zz");
    EXPECT_NE(bad_env.error.find("XSCREENSAVER_WINDOW"), std::string::npos) << bad_env.error;
    EXPECT_NE(bad_env.error.find("zz"), std::string::npos) << bad_env.error;
  }
}

// Quotes round each argument keep empty ones and those with spaces visible in a failure message.
std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& a : args) joined += "'" + a + "' ";
  return joined;
}

// One command line with run options and what it should give. An empty show_fps means the option
// was not given, so the stored setting applies.
struct OptionsCase {
  std::vector<std::string> args;
  SaverMode mode;
  NativeWindow handle;
  std::optional<bool> show_fps;
  std::vector<int> molecules;  // indices in the catalogue; empty: the stored choice stays
};

// Molecule names are matched without regard to case, spaces round them are dropped and empty
// entries skipped: " mdma , ghb ," gives indices 10 and 14. A repeated option replaces the earlier
// list and does not add to it, so caffeine followed by dxm leaves only 26.
TEST(ParseCommand, RunOptionsGoWithAnyMode) {
  const OptionsCase cases[] = {
      {{"-fps"}, SaverMode::kConfigure, 0, true, {}},
      {{"--fps", "-root"}, SaverMode::kHosted, 0, true, {}},
      {{"/s", "-fps"}, SaverMode::kRun, 0, true, {}},
      {{"/p", "99", "--fps"}, SaverMode::kPreview, 99, true, {}},
      {{"-molecules", "lsd,Caffeine"}, SaverMode::kConfigure, 0, std::nullopt, {1, 13}},
      {{"--molecules=LSD", "/s"}, SaverMode::kRun, 0, std::nullopt, {13}},
      {{"/s", "-molecules", " mdma , ghb ,"}, SaverMode::kRun, 0, std::nullopt, {10, 14}},
      {{"--window-id", "0x10", "--fps", "--molecules", "2C_B"}, SaverMode::kHosted, 16, true, {0}},
      {{"-molecules", "caffeine", "-molecules", "dxm"},
       SaverMode::kConfigure,
       0,
       std::nullopt,
       {26}},
      // An empty list, as a settings program may pass for an empty field, keeps the stored one.
      {{"-root", "-molecules", ""}, SaverMode::kHosted, 0, std::nullopt, {}},
      {{"-root", "--molecules=,"}, SaverMode::kHosted, 0, std::nullopt, {}},
  };
  for (const OptionsCase& c : cases) {
    const Command command = ParseCommand(c.args, nullptr);
    ASSERT_TRUE(command.error.empty()) << Joined(c.args) << ": " << command.error;
    EXPECT_EQ(command.decision.mode, c.mode) << Joined(c.args);
    EXPECT_EQ(command.decision.handle, c.handle) << Joined(c.args);
    EXPECT_EQ(command.options.show_fps, c.show_fps) << Joined(c.args);
    // A list without names must leave the option unset. Set with all flags at 0, it would replace
    // the stored choice with nothing enabled.
    ASSERT_EQ(command.options.molecules.has_value(), !c.molecules.empty()) << Joined(c.args);
    if (!command.options.molecules) continue;
    for (int i = 0; i < kMoleculeCount; ++i) {
      const bool wanted = std::count(c.molecules.begin(), c.molecules.end(), i) > 0;
      // All the flags are compared, not only the wanted ones, so a molecule switched on by mistake
      // fails as well.
      EXPECT_EQ((*command.options.molecules)[i], wanted ? 1 : 0) << Joined(c.args) << i;
    }
  }
}

// A bad command line and the pieces its error must contain. Only pieces are compared, so the
// wording round them can change without breaking a row.
struct ErrorCase {
  std::vector<std::string> args;
  std::vector<const char*> said;  // each is in the error text
};

// The error begins with the option as the user typed it, including the dashes and a joined value.
// An unknown molecule is quoted and the valid names follow it. A number after -fps is a recording
// rate and is refused without --record, with a hint at -max-fps; the same option alone shows the
// counter.
TEST(ParseCommand, BadRunOptionsAreClearErrors) {
  const ErrorCase cases[] = {
      {{"-molecules", "lsd,tea"}, {"-molecules", "\"tea\"", "2c_b", "caffeine", "theobromine"}},
      {{"/s", "--molecules=nope"}, {"--molecules=nope", "\"nope\"", "lsd, mdma"}},
      {{"-molecules"}, {"-molecules needs a value"}},
      {{"--fps=1"}, {"--fps=1:", "recording's frame rate", "-fps alone shows the frame counter"}},
      {{"-fps", "30", "/s"}, {"-fps 30:", "with --record <file>", "-max-fps <n> caps"}},
      // A number after -fps is its value, even a bad one: never a saver mode of its own.
      {{"--fps", "-5"}, {"--fps:", "frames per second from 1 to 240"}},
      {{"/s", "-fps", "1.5"}, {"-fps:", "frames per second"}},
      // An option where a value belongs is no value.
      {{"-molecules", "-fps"}, {"-molecules needs a value", "not the option -fps"}},
      {{"-seed", "--max-fps=3"}, {"-seed needs a value", "not the option --max-fps=3"}},
      {{"--fps=x"}, {"--fps=x", "frames per second from 1 to 240"}},
      {{"-backend"}, {"-backend needs a value", "<x11|wayland>"}},
      {{"/s", "--backend=mir"}, {"--backend=mir", "needs x11 or wayland"}},
  };
  for (const ErrorCase& c : cases) {
    const Command command = ParseCommand(c.args, nullptr);
    for (const char* part : c.said)
      EXPECT_NE(command.error.find(part), std::string::npos) << Joined(c.args) << command.error;
  }
}

// The minutes may follow as a separate argument or after "=", and stay empty when not given. What
// remains is handed on in its order and spelling, so that "-max-fps 30 --watch-idle 1
// --molecules=lsd" leaves the three saver arguments "-max-fps", "30" and "--molecules=lsd".
TEST(ParseCommand, WatchIdleTakesMinutesAndPassesTheRunOptionsOn) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::uint32_t> minutes;
    std::vector<std::string> saver_args;
  };
  const Case cases[] = {
      {{"--watch-idle"}, std::nullopt, {}},
      {{"-watch-idle", "5"}, 5, {}},
      {{"--watch-idle=9999"}, 9999, {}},
      {{"--watch-idle", "-fps"}, std::nullopt, {"-fps"}},
      {{"-max-fps", "30", "--watch-idle", "1", "--molecules=lsd"},
       1,
       {"-max-fps", "30", "--molecules=lsd"}},
      {{"--watch-idle", "12", "-molecule-files", "/m"}, 12, {"-molecule-files", "/m"}},
  };
  for (const Case& c : cases) {
    // XSCREENSAVER_WINDOW in the watcher's surroundings is not its business.
    const Command command = ParseCommand(c.args, "0x2a");
    EXPECT_TRUE(command.error.empty()) << Joined(c.args) << ": " << command.error;
    // Must hold before the next two checks, which read through the optional.
    ASSERT_TRUE(command.watch_idle) << Joined(c.args);
    EXPECT_EQ(command.watch_idle->minutes, c.minutes) << Joined(c.args);
    EXPECT_EQ(command.watch_idle->saver_args, c.saver_args) << Joined(c.args);
  }
  EXPECT_FALSE(ParseCommand({"/s"}, nullptr).watch_idle);
}

// The argument after the option decides which error appears. "/s" is a saver mode, which cannot be
// combined with watching, whereas "-5", "abc" and "1.5" are taken as minutes and refused as such.
// The options meant for the saver are checked here as well, so an unknown molecule is reported at
// once and not when the saver first starts.
TEST(ParseCommand, WatchIdleErrors) {
  const ErrorCase cases[] = {
      {{"--watch-idle", "0"}, {"--watch-idle", "0", "minutes from 1 to 9999"}},
      {{"--watch-idle=10000"}, {"--watch-idle=10000", "minutes from 1"}},
      {{"--watch-idle=soon"}, {"--watch-idle=soon", "minutes"}},
      {{"--watch-idle=", "/s"}, {"minutes"}},
      {{"--watch-idle", "/s"}, {"--watch-idle", "no saver mode"}},
      // Meant as minutes, and said so: not taken for a saver mode.
      {{"--watch-idle", "-5"}, {"--watch-idle -5:", "whole number of minutes"}},
      {{"--watch-idle", "abc"}, {"--watch-idle abc:", "whole number of minutes"}},
      {{"--watch-idle", "1.5", "-fps"}, {"--watch-idle 1.5:", "whole number of minutes"}},
      {{"-root", "--watch-idle"}, {"no saver mode"}},
      {{"--watch-idle", "5", "/p", "7"}, {"no saver mode"}},
      {{"--watch-idle", "-molecules", "tea"}, {"\"tea\""}},
      {{"--watch-idle", "--record", "x.webp"}, {"--watch-idle", "without --record"}},
  };
  for (const ErrorCase& c : cases) {
    const Command command = ParseCommand(c.args, nullptr);
    EXPECT_FALSE(command.error.empty()) << Joined(c.args);
    for (const char* part : c.said)
      EXPECT_NE(command.error.find(part), std::string::npos) << Joined(c.args) << command.error;
  }
}

// Wayland serves run mode, the dialog and -root of its own; a window id is an X11 window.
TEST(ParseCommand, ChoosesTheBackend) {
  // Without a hint the choice stays open as kAny. A window id, whether from the variable,
  // -window-id or /p, settles on X11. An explicit -backend is stronger than both, even together
  // with a window id, and its value ignores case.
  const struct {
    std::vector<std::string> args;
    const char* env;  // XSCREENSAVER_WINDOW
    Backend backend;
  } cases[] = {
      {{"/s"}, nullptr, Backend::kAny},
      {{}, nullptr, Backend::kAny},
      {{"/c"}, nullptr, Backend::kAny},
      {{"-root"}, nullptr, Backend::kAny},
      {{"/a", "12"}, nullptr, Backend::kAny},
      {{"-root"}, "0x2a", Backend::kX11},
      {{}, "0x2a", Backend::kX11},
      {{"-window-id", "0x10"}, nullptr, Backend::kX11},
      {{"/p", "123"}, nullptr, Backend::kX11},
      {{"-backend", "wayland", "/s"}, nullptr, Backend::kWayland},
      {{"/s", "--backend=x11"}, nullptr, Backend::kX11},
      {{"-backend", "X11", "-root"}, nullptr, Backend::kX11},
      {{"--backend", "Wayland", "-window-id", "5"}, nullptr, Backend::kWayland},
  };
  for (const auto& c : cases) {
    const Command command = ParseCommand(c.args, c.env);
    EXPECT_TRUE(command.error.empty()) << Joined(c.args) << command.error;
    EXPECT_EQ(command.backend, c.backend) << Joined(c.args) << " env " << (c.env ? c.env : "-");
  }
}

// A preview always draws into the host's window: an id that is none, or no id, is an
// error, never window 0 and never full screen.
TEST(ParseCommand, APreviewNeedsAWindowId) {
  // The valid range is 1 to 4294967295, so 0 and the first value past 32 bits, 0x100000000, are
  // both refused. The text is quoted as typed: "/P:12ab" reports "12ab", with no use made of the
  // leading 12.
  const ErrorCase cases[] = {
      {{"/p"}, {"/p needs the id of the window to preview in", "/p:<id>"}},
      {{"/p:"}, {"\"\"", "is not a window id"}},
      {{"/p", "0x100000000"}, {"/p:", "\"0x100000000\" is not a window id"}},
      {{"/p", "4294967296"}, {"\"4294967296\"", "from 1 to 4294967295"}},
      {{"/p", "-1"}, {"\"-1\" is not a window id"}},
      {{"/p", "0"}, {"\"0\" is not a window id"}},
      {{"/P:12ab"}, {"/P:12ab:", "\"12ab\""}},
      {{"-fps", "/p", "abc"}, {"\"abc\""}},
  };
  for (const ErrorCase& c : cases) {
    const Command command = ParseCommand(c.args, nullptr);
    EXPECT_FALSE(command.error.empty()) << Joined(c.args);
    for (const char* part : c.said)
      EXPECT_NE(command.error.find(part), std::string::npos) << Joined(c.args) << command.error;
  }
  // Both ends of the range are accepted, in the separate and the joined form.
  EXPECT_TRUE(ParseCommand({"/p", "4294967295"}, nullptr).error.empty());
  EXPECT_TRUE(ParseCommand({"/p:1"}, nullptr).error.empty());
}

// Takes the molecule names from the catalogue itself, so adding one there without the usage text
// showing it makes this fail.
TEST(Usage, ListsEveryOptionAndMolecule) {
  const std::string usage = Usage();
  for (const char* option : {"-root", "-window-id <id>", "-fps", "-molecules <a,b,...>", "/p <id>",
                             "-watch-idle [minutes]",
                             "-backend <x11|wayland>"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  for (const char* name : MoleculeNames) {
    std::string lower = name;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(usage.find(lower), std::string::npos) << lower;
  }
}

// The path is kept exactly as typed, backslashes included, and is not looked up here. When the
// option is repeated the last one wins, so "/a" followed by "/b" leaves "/b".
TEST(ParseCommand, MoleculeFilesForThisRun) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> files;
  };
  const Case cases[] = {
      {{"/s"}, std::nullopt},
      {{"-molecule-files", "/m/x.pdb", "/s"}, "/m/x.pdb"},
      {{"/s", "--molecule-files", "/m"}, "/m"},
      {{"-molecule-files=C:\\Mols", "/s"}, "C:\\Mols"},
      {{"-molecule-files", "/a", "-molecule-files", "/b", "/s"}, "/b"},
  };
  for (const Case& c : cases) {
    const Command command = ParseCommand(c.args, nullptr);
    EXPECT_TRUE(command.error.empty()) << c.args[0] << ": " << command.error;
    EXPECT_EQ(command.decision.mode, SaverMode::kRun) << c.args[0];
    EXPECT_EQ(command.options.molecule_files, c.files) << c.args[0];
  }
  EXPECT_NE(ParseCommand({"-molecule-files"}, nullptr).error.find("-molecule-files"),
            std::string::npos);
}

}  // namespace
}  // namespace gd

namespace gd {
namespace {

// Options not given must stay empty, so that the recorder can tell them from given values such as
// quality 0. -fps has two meanings that can stand together: "-fps --fps 60" shows the counter and
// also sets the rate, since only a number after the option makes it a rate.
TEST(ParseCommand, RecordingOptions) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> record;
    std::optional<double> seconds, start;
    std::optional<FrameSize> size;
    std::optional<int> fps;
    std::optional<bool> show_fps;
    std::optional<std::uint64_t> seed;
    // The default lets rows that do not concern quality leave it out.
    std::optional<int> quality = {};
  };
  const Case cases[] = {
      {{"--record", "a.webp"}, "a.webp", {}, {}, {}, {}, {}, {}},
      {{"-record=a b.png", "--seconds", "2.5"}, "a b.png", 2.5, {}, {}, {}, {}, {}},
      {{"--record", "f/", "--size", "640x360", "--fps", "12"},
       "f/",
       {},
       {},
       FrameSize{640, 360},
       12,
       {},
       {}},
      {{"--record", "f", "--size=16X4096", "--start", "20"},
       "f",
       {},
       20.0,
       FrameSize{16, 4096},
       {},
       {},
       {}},
      // -fps alone shows the counter, also in a recording; a number after it is the rate.
      {{"--record", "a.png", "-fps"}, "a.png", {}, {}, {}, {}, true, {}},
      {{"--record", "a.png", "-fps", "--fps", "60"}, "a.png", {}, {}, {}, 60, true, {}},
      {{"--record", "a.png", "--fps=24", "--seed", "18446744"},
       "a.png",
       {},
       {},
       {},
       24,
       {},
       18446744},
      {{"--record", "a.png", "--seconds", "3600", "--start", "0.000001"},
       "a.png",
       3600.0,
       0.000001,
       {},
       {},
       {},
       {}},
      {{"/s", "-seed", "9999999999999999999"}, {}, {}, {}, {}, {}, {}, 9999999999999999999u},
      {{"--record", "a.webp", "--quality", "0"}, "a.webp", {}, {}, {}, {}, {}, {}, 0},
      {{"--record", "a.webp", "--quality=100"}, "a.webp", {}, {}, {}, {}, {}, {}, 100},
  };
  for (const Case& c : cases) {
    // The variable is set on purpose. A recording has no window, and a window id that merely
    // happens to be in the surroundings must not make it fail, although an explicit -window-id
    // does.
    const Command command = ParseCommand(c.args, "0x2a");
    ASSERT_TRUE(command.error.empty()) << Joined(c.args) << ": " << command.error;
    EXPECT_EQ(command.options.record, c.record) << Joined(c.args);
    EXPECT_EQ(command.options.record_seconds, c.seconds) << Joined(c.args);
    EXPECT_EQ(command.options.record_start, c.start) << Joined(c.args);
    EXPECT_EQ(command.options.record_size, c.size) << Joined(c.args);
    EXPECT_EQ(command.options.record_fps, c.fps) << Joined(c.args);
    EXPECT_EQ(command.options.show_fps, c.show_fps) << Joined(c.args);
    // The seed takes the full 64 bits: 9999999999999999999 is past the signed range but still
    // below 2^64.
    EXPECT_EQ(command.options.seed, c.seed) << Joined(c.args);
    EXPECT_EQ(command.options.record_quality, c.quality) << Joined(c.args);
  }
}

// Rows sit just outside the limits: 3600.1 seconds, a side of 15 or 4097, rate 0 or 241, quality
// 101. Times must be plain decimals, so "1e2" and "." are refused, and a 20-digit seed no longer
// fits 64 bits. Recording options without --record are errors and not silently ignored, and so is
// a saver mode or host window next to it.
TEST(ParseCommand, BadRecordingOptionsAreClearErrors) {
  const ErrorCase cases[] = {
      {{"--record"}, {"--record needs a value"}},
      {{"--record", ""}, {"--record: needs a file name"}},
      {{"--record", "a.png", "--seconds", "0"}, {"--seconds:", "above 0"}},
      {{"--record", "a.png", "--seconds", "3600.1"}, {"--seconds:", "up to 3600"}},
      {{"--record", "a.png", "--seconds", "-2"}, {"--seconds:"}},
      {{"--record", "a.png", "--seconds", "1e2"}, {"--seconds:"}},
      {{"--record", "a.png", "--seconds", "."}, {"--seconds:"}},
      {{"--record", "a.png", "--start", "x"}, {"--start:", "from 0 to 3600"}},
      {{"--record", "a.png", "--size", "15x100"}, {"--size:", "from 16 to 4096"}},
      {{"--record", "a.png", "--size", "100x4097"}, {"--size:"}},
      {{"--record", "a.png", "--size", "8192x8192"}, {"--size:"}},
      {{"--record", "a.png", "--size", "100"}, {"--size:", "such as 1280x720"}},
      {{"--record", "a.png", "--size", "100x"}, {"--size:"}},
      {{"--record", "a.png", "--size", "x100"}, {"--size:"}},
      {{"--record", "a.png", "--size", "+100x100"}, {"--size:"}},
      {{"--record", "a.png", "--fps", "0"}, {"--fps:", "from 1 to 240"}},
      {{"--record", "a.png", "--fps=241"}, {"--fps=241:"}},
      {{"-seed", "-1"}, {"-seed:", "whole number"}},
      {{"-seed", "99999999999999999999"}, {"-seed:"}},
      {{"--seconds", "5"},
       {"--seconds 5: --seconds, --start, --size, --fps <n> and --quality go with --record"}},
      {{"--quality", "50"}, {"--quality 50:", "go with --record"}},
      {{"--record", "a.webp", "--quality", "101"}, {"--quality:", "0 (smallest) to 100 (best)"}},
      {{"/s", "--size=64x64", "--seconds", "2"}, {"--size=64x64:", "go with --record"}},
      {{"--fps", "30", "/s"}, {"--fps 30:", "goes with --record"}},
      // The file's name left out: the next option is not taken for it.
      {{"--record", "--seconds"}, {"--record needs a value: <file>", "not the option --seconds"}},
      {{"--record", "--seconds", "3"}, {"not the option --seconds"}},
      {{"--record", "-fps"}, {"not the option -fps"}},
      {{"--record", "a.png", "/s"}, {"--record draws without a window", "\"/s\""}},
      {{"--record", "a.png", "/p", "12"}, {"leave out \"/p\""}},
      {{"-window-id", "7", "--record", "a.png"}, {"leave out -root and -window-id"}},
  };
  for (const ErrorCase& c : cases) {
    // No variable is passed here, so a row's error comes from its arguments alone.
    const Command command = ParseCommand(c.args, nullptr);
    EXPECT_FALSE(command.error.empty()) << Joined(c.args);
    for (const char* part : c.said)
      EXPECT_NE(command.error.find(part), std::string::npos) << Joined(c.args) << command.error;
  }
}

// The three ways to name the output are listed separately, because the form of the name, with an
// extension or a closing slash, is what tells them apart.
TEST(Usage, ListsTheRecordingOptions) {
  const std::string usage = Usage();
  for (const char* option :
       {"--record <file>", "name.webp", "name.png", "name/", "--seconds <n>", "--start <s>",
        "--size <w>x<h>", "--fps <n>", "--quality <q>", "-seed <n>", "130"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace gd
