#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/registry.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#endif

namespace gd {
namespace {

// Each test works on a key of its own: a throw-away config folder on Linux, a test key in
// the real registry on Windows.
class SettingsStoreTest : public ::testing::Test {
 protected:
  static constexpr std::string_view kKey = "Software\\Glimmerdrift-tests";

  void SetUp() override {
#ifndef _WIN32
    dir_ = std::filesystem::temp_directory_path() /
           ("gd-settings-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
#endif
    DeleteCurrentUserKey(kKey);
  }

  void TearDown() override {
    DeleteCurrentUserKey(kKey);
#ifndef _WIN32
    std::filesystem::remove_all(dir_);
#endif
  }

  static void Put(const std::string& name, std::uint32_t type, std::vector<std::uint8_t> data) {
    auto key = OpenCurrentUserKey(kKey, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->Write(name, type, data));
  }

  static std::optional<RegValue> Get(const std::string& name) {
    auto key = OpenCurrentUserKey(kKey, false);
    return key ? key->Query(name) : std::nullopt;
  }

  static std::string LoadError() {
    TSaverSettings s;
    try {
      LoadSettings(s, kKey);
    } catch (const SettingsError& e) {
      return e.what();
    }
    return "";
  }

#ifndef _WIN32
  std::filesystem::path dir_;
#endif
};

TEST_F(SettingsStoreTest, MissingKeyGivesDefaultsAndLeavesAnEmptyKey) {
  TSaverSettings s;
  s.ShowFPS = 1;
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowFPS, 0);
  for (auto flag : s.ShowRes) EXPECT_EQ(flag, 1);
  EXPECT_EQ(LoadMeshResolution(kKey), 1);
  EXPECT_TRUE(OpenCurrentUserKey(kKey, false));
  EXPECT_FALSE(Get("isShowFPS"));
}

TEST_F(SettingsStoreTest, SavedValuesHaveTheirTypesAndReadBack) {
  TSaverSettings s;
  s.ShowFPS = 2;
  s.ShowRes[0] = 1;
  s.ShowRes[27] = 1;
  SaveSettings(s, kKey);
  SaveMeshResolution(7, kKey);

  const auto fps = Get("isShowFPS");
  ASSERT_TRUE(fps);
  EXPECT_EQ(fps->type, kRegDword);
  EXPECT_EQ(fps->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  const auto res = Get("ArrayIsShowRes");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->type, kRegBinary);
  ASSERT_EQ(res->data.size(), 28u);

  TSaverSettings back;
  LoadSettings(back, kKey);
  EXPECT_EQ(back.ShowFPS, 1);
  EXPECT_EQ(back.ShowRes, s.ShowRes);
  EXPECT_EQ(LoadMeshResolution(kKey), 7);  // outside 0..4 is kept as it stands
}

TEST_F(SettingsStoreTest, StoredTwoReadsAsTrue) {
  Put("isShowFPS", kRegDword, {2, 0, 0, 0});
  TSaverSettings s;
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowFPS, 1);
}

TEST_F(SettingsStoreTest, ShortFlagListFillsOnlyItsLeadingEntries) {
  Put("ArrayIsShowRes", kRegBinary, std::vector<std::uint8_t>(10, 1));
  TSaverSettings s;
  LoadSettings(s, kKey);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(s.ShowRes[i], i < 10 ? 1 : 0) << i;

  Put("ArrayIsShowRes", kRegNone, std::vector<std::uint8_t>(28, 1));  // other types: raw bytes
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowRes[27], 1);
}

struct BadValue {
  const char* name;
  std::uint32_t type;
  std::size_t size;
  const char* message;
};

TEST_F(SettingsStoreTest, WrongTypesAreReportedByName) {
  const BadValue cases[] = {
      {"isShowFPS", kRegString, 2, "Invalid data type for 'isShowFPS'"},
      {"isShowFPS", kRegBinary, 4, "Invalid data type for 'isShowFPS'"},
      {"isShowFPS", kRegBinary, 8, "Failed to get data for 'isShowFPS'"},
      {"ArrayIsShowRes", kRegString, 28, "Invalid data type for 'ArrayIsShowRes'"},
      {"ArrayIsShowRes", kRegExpandString, 4, "Invalid data type for 'ArrayIsShowRes'"},
      {"ArrayIsShowRes", kRegDword, 4, "Invalid data type for 'ArrayIsShowRes'"},
      {"ArrayIsShowRes", kRegBinary, 29, "Invalid data type for 'ArrayIsShowRes'"},
  };
  for (const BadValue& c : cases) {
    DeleteCurrentUserKey(kKey);
    std::vector<std::uint8_t> data(c.size, 'a');
    if (c.type == kRegString || c.type == kRegExpandString) data.back() = 0;
    Put(c.name, c.type, data);
    EXPECT_EQ(LoadError(), c.message);
  }
  DeleteCurrentUserKey(kKey);
  Put("MeshResolutions", kRegString, {'1', 0});
  EXPECT_THROW(LoadMeshResolution(kKey), SettingsError);
}

TEST_F(SettingsStoreTest, FailedReadKeepsLaterFieldsAsTheyWere) {
  Put("isShowFPS", kRegString, {'x', 0});
  Put("ArrayIsShowRes", kRegBinary, std::vector<std::uint8_t>(28, 1));
  TSaverSettings s;
  EXPECT_THROW(LoadSettings(s, kKey), SettingsError);
  EXPECT_EQ(s.ShowRes[0], 0);
}

#ifndef _WIN32
TEST_F(SettingsStoreTest, UnwritableStoreFailsTheFirstWriteByName) {
  const auto blocker = dir_ / "not-a-folder";
  std::ofstream(blocker) << "x";
  ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  TSaverSettings s;
  LoadSettings(s, kKey);  // defaults, no error
  EXPECT_EQ(s.ShowRes[5], 1);
  try {
    SaveSettings(s, kKey);
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'isShowFPS'");
  }
  EXPECT_THROW(SaveMeshResolution(1, kKey), SettingsError);
}

TEST_F(SettingsStoreTest, UnreadableFileGivesDefaultsAndIsKeptAsideOnWrite) {
  const auto file = dir_ / "glimmerdrift" / "Software" / "Glimmerdrift-tests.reg";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\x]\n"
                         "\"isShowFPS\"=dword:1\n";
  TSaverSettings s;
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowFPS, 0);
  EXPECT_EQ(s.ShowRes[0], 1);

  SaveMeshResolution(3, kKey);
  EXPECT_EQ(LoadMeshResolution(kKey), 3);
  int kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().find(".unreadable-") != std::string::npos) {
      ++kept;
      std::ifstream in(entry.path());
      std::string all((std::istreambuf_iterator<char>(in)), {});
      EXPECT_NE(all.find("dword:1\n"), std::string::npos);
    }
  EXPECT_EQ(kept, 1);
}

TEST_F(SettingsStoreTest, ConcurrentSaversLeaveOneCompleteFile) {
  constexpr int kWriters = 4, kRounds = 50;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int status = 0;
      try {
        for (int r = 0; r < kRounds; ++r) {
          SaveMeshResolution(w * 1000 + r, kKey);
          TSaverSettings s;
          s.ShowRes.fill(static_cast<std::uint8_t>(w));
          SaveSettings(s, kKey);
        }
      } catch (...) {
        status = 1;
      }
      std::_Exit(status);
    }
    children.push_back(pid);
  }
  // Meanwhile every read sees a whole file.
  for (int r = 0; r < 200; ++r) {
    TSaverSettings s;
    ASSERT_NO_THROW(LoadSettings(s, kKey));
    for (auto flag : s.ShowRes) ASSERT_EQ(flag, s.ShowRes[0]);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::int32_t mesh = LoadMeshResolution(kKey);
  EXPECT_EQ(mesh % 1000, kRounds - 1);  // the last write of some writer; nothing lost
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "glimmerdrift" / "Software"))
    EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
}
#endif

}  // namespace
}  // namespace gd
