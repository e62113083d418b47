// IdleMinutes is read on its own: a stored value of the wrong type or out of range is one
// warning and the default, never an error, and stays stored as it was.
#ifndef _WIN32
#include "settings/idle_minutes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "temp_config.h"

namespace gd {
namespace {

constexpr std::string_view kKey = "Software\\Glimmerdrift-idle-tests";

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LoadIdleMinutes, UsesTheDefaultWithOneWarningForWhatItCannotUse) {
  struct Case {
    const char* what;
    std::optional<RegValue> stored;
    std::uint32_t minutes;
    const char* warning;  // in the one warning line; null: no warning
  };
  const Case cases[] = {
      {"missing", std::nullopt, 10, nullptr},
      {"five", RegValue{kRegDword, {5, 0, 0, 0}}, 5, nullptr},
      {"zero: never", RegValue{kRegDword, {0, 0, 0, 0}}, 0, nullptr},
      {"the largest", RegValue{kRegDword, {0x0f, 0x27, 0, 0}}, 9999, nullptr},
      {"a short DWORD", RegValue{kRegDword, {30}}, 30, nullptr},
      {"too large", RegValue{kRegDword, {0x10, 0x27, 0, 0}}, 10, "holds 10000, outside 0 to 9999"},
      {"negative", RegValue{kRegDword, {0xff, 0xff, 0xff, 0xff}}, 10, "outside 0 to 9999"},
      {"text", RegValue{kRegString, {'5', 0}}, 10, "is not a DWORD"},
      {"binary", RegValue{kRegBinary, {5, 0, 0, 0}}, 10, "is not a DWORD"},
      {"an empty DWORD", RegValue{kRegDword, {}}, 10, "a DWORD of 0 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ScopedConfigHome home;
    const std::filesystem::path log = home.dir() / "log";
    ::setenv("GLIMMERDRIFT_LOG", log.c_str(), 1);
    if (c.stored) {
      auto key = OpenCurrentUserKey(kKey, true);
      ASSERT_TRUE(key);
      ASSERT_TRUE(key->Write("IdleMinutes", c.stored->type, c.stored->data));
    }
    EXPECT_EQ(LoadIdleMinutes(kKey), c.minutes);
    ::unsetenv("GLIMMERDRIFT_LOG");
    const std::vector<std::string> lines = ReadLines(log);
    if (c.warning == nullptr) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find("IdleMinutes "), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(c.warning), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find("10 is used"), std::string::npos) << lines[0];
      // Only read: the value stays as it was stored.
      auto key = OpenCurrentUserKey(kKey, false);
      ASSERT_TRUE(key);
      const std::optional<RegValue> kept = key->Query("IdleMinutes");
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->data, c.stored->data);
    }
  }
}

}  // namespace
}  // namespace gd
#endif
