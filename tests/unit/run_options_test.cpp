// Options of one run lie over the stored settings the main window reads, and are never
// written back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "app/command_line.h"
#include "app/form1.h"
#include "molecules/catalogue.h"
#include "platform/headless/headless_platform.h"
#include "scripted_random.h"

namespace gd {
namespace {

// Positions in the molecule catalogue, and so in ShowRes; they have to match the names given to
// -molecules below.
constexpr int kCaffeine = 1;
constexpr int kLsd = 13;

TEST(ApplyRunOptions, OnlyTheGivenOptionsChangeTheSettings) {
  TSaverSettings settings;
  settings.ShowFPS = 1;
  settings.ShowRes.fill(1);
  // Empty options must leave both fields as they were set.
  ApplyRunOptions({}, settings);
  EXPECT_EQ(settings.ShowFPS, 1);
  EXPECT_EQ(settings.ShowRes[5], 1);

  // A molecule list replaces the stored one instead of adding to it: all entries were 1, and only
  // entry 13 stays on.
  const RunOptions options = ParseCommand({"-molecules", "lsd"}, nullptr).options;
  ApplyRunOptions(options, settings);
  EXPECT_EQ(settings.ShowFPS, 1);
  for (int i = 0; i < kMoleculeCount; ++i) EXPECT_EQ(settings.ShowRes[i], i == kLsd ? 1 : 0);
}

#ifndef _WIN32
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RunOptions, OverTheStoredSettingsForThisRunAndNeverStored) {
  const std::filesystem::path dir = "/tmp/gd-run-options-" + std::to_string(::getpid());
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  TSaverSettings stored;  // no frame counter, only the first molecule
  stored.ShowRes[0] = 1;
  SaveSettings(stored);
  const std::filesystem::path file = dir / "glimmerdrift/Software/Glimmerdrift.reg";
  const std::string before = FileText(file);
  // A file that cannot be opened reads as empty text, and two empty texts would compare equal at
  // the end.
  ASSERT_FALSE(before.empty());

  HeadlessPlatform platform;
  test::ScriptedRandom random;
  // The draw lands on 13, which the stored settings leave off, so picking it shows that the run's
  // list already holds at the first pick.
  random.PushInts({kLsd});
  TForm1 form(platform, random);
  form.CommandLineOptions =
      ParseCommand({"-root", "-fps", "-molecules", "caffeine,LSD"}, nullptr).options;
  form.FormCreate();
  EXPECT_TRUE(platform.errors.empty());
  EXPECT_TRUE(form.HUDTextFPS->Visible);
  EXPECT_EQ(form.LastMoleculeIndex, kLsd);
  for (int i = 0; i < kMoleculeCount; ++i)
    EXPECT_EQ(form.SaverSettings.ShowRes[i], i == kCaffeine || i == kLsd ? 1 : 0) << i;
  // Closed before the comparison, so that a write on closing would show too.
  form.FormClose();
  EXPECT_EQ(FileText(file), before);

  std::filesystem::remove_all(dir);
  if (old != nullptr)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}
#endif

}  // namespace
}  // namespace gd
