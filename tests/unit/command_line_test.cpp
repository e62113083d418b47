#include "app/command_line.h"

#include <gtest/gtest.h>

namespace gd {
namespace {

struct CommandCase {
  std::vector<std::string> args;
  const char* env;  // XSCREENSAVER_WINDOW, null when unset
  SaverMode mode;
  NativeWindow handle;
  bool full_screen_host;
};

TEST(ParseCommand, ChoosesTheModeFromArgumentsAndVariable) {
  const CommandCase cases[] = {
      {{}, nullptr, SaverMode::kConfigure, 0, false},
      {{}, "", SaverMode::kConfigure, 0, false},
      {{}, "0x2a", SaverMode::kHosted, 42, false},
      {{}, "77", SaverMode::kHosted, 77, false},
      {{"-root"}, nullptr, SaverMode::kHosted, 0, true},
      {{"--root"}, "0x2a", SaverMode::kHosted, 0, true},
      {{"-window-id", "0x10"}, nullptr, SaverMode::kHosted, 16, false},
      {{"--window-id", "0x10"}, "zz", SaverMode::kHosted, 16, false},
      {{"/s"}, nullptr, SaverMode::kRun, 0, false},
      // A Windows-style mode wins over the variable, even a malformed one.
      {{"/s"}, "0x2a", SaverMode::kRun, 0, false},
      {{"/c"}, "zz", SaverMode::kConfigure, 0, false},
      {{"-c"}, "zz", SaverMode::kConfigure, 0, false},
      {{"/p", "99"}, "zz", SaverMode::kPreview, 99, false},
      // -h is help only on its own; elsewhere it is a Windows-style argument.
      {{"-h", "5"}, nullptr, SaverMode::kRun, 5, false},
  };
  for (const CommandCase& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    joined += c.env ? std::string("env=") + c.env : "";
    const Command command = ParseCommand(c.args, c.env);
    EXPECT_TRUE(command.error.empty()) << joined << ": " << command.error;
    EXPECT_FALSE(command.help) << joined;
    EXPECT_EQ(command.decision.mode, c.mode) << joined;
    EXPECT_EQ(command.decision.handle, c.handle) << joined;
    EXPECT_EQ(command.decision.full_screen_host, c.full_screen_host) << joined;
  }
}

TEST(ParseCommand, MaxFpsHoldsForThisRunWithEitherDash) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> max_fps;  // nothing: an error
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
    EXPECT_EQ(command.max_fps, c.max_fps) << c.args[0];
    EXPECT_EQ(command.decision.mode, c.mode) << c.args[0];
  }
  for (const char* bad : {"", "-1", "1001", "30fps", "3.5", "99999"}) {
    const Command command = ParseCommand({"-max-fps", bad, "/s"}, nullptr);
    EXPECT_NE(command.error.find("-max-fps"), std::string::npos) << bad << ": " << command.error;
  }
  EXPECT_NE(ParseCommand({"/s", "--max-fps"}, nullptr).error.find("--max-fps"), std::string::npos);
  EXPECT_NE(std::string(kUsage).find("-max-fps"), std::string::npos);
}

TEST(ParseCommand, HelpAndErrors) {
  for (const char* help : {"-h", "-help", "--help"}) {
    EXPECT_TRUE(ParseCommand({help}, nullptr).help) << help;
  }
  EXPECT_TRUE(ParseCommand({"/s", "--help"}, nullptr).help);

  const Command no_id = ParseCommand({"--window-id"}, nullptr);
  EXPECT_NE(no_id.error.find("--window-id"), std::string::npos) << no_id.error;
  EXPECT_FALSE(ParseCommand({"-window-id", "0xzz"}, nullptr).error.empty());

  const Command bad_env = ParseCommand({}, "zz");
  EXPECT_NE(bad_env.error.find("XSCREENSAVER_WINDOW"), std::string::npos) << bad_env.error;
  EXPECT_NE(bad_env.error.find("zz"), std::string::npos) << bad_env.error;
}

}  // namespace
}  // namespace gd
