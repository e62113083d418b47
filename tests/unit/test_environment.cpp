// Every test process keeps its settings (and, on Windows, its profile folder, where the
// user's molecules are looked for) in a folder of its own, removed at the end: no test
// reads or writes the user's settings or molecules, and none leaves a folder behind. A stop that
// one test asks for (a raised SIGTERM) is not carried into the next.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/stop_flag.h"
#include "temp_config.h"
#include "temp_dir.h"

namespace gd::test {
namespace {

class ClearStopBetweenTests : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ClearStopRequest(); }
};

[[maybe_unused]] const bool g_stop_cleared = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ClearStopBetweenTests);
  return true;
}();

}  // namespace
}  // namespace gd::test

#ifndef _WIN32
namespace gd::test {
namespace {

class PrivateSettings : public ::testing::Environment {
 public:
  void SetUp() override { config_ = std::make_unique<ScopedConfigHome>("gd-unit-config-"); }
  void TearDown() override { config_.reset(); }

 private:
  std::unique_ptr<ScopedConfigHome> config_;
};

[[maybe_unused]] ::testing::Environment* const g_private_settings =
    ::testing::AddGlobalTestEnvironment(new PrivateSettings);

}  // namespace
}  // namespace gd::test
#endif

#ifdef _WIN32
#include <stdlib.h>

namespace gd::test {
namespace {

// The user's molecules are under %USERPROFILE%\Documents\Glimmerdrift: a profile of the
// tests' own, so that what one test leaves there never joins another's run.
class PrivateProfile : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const wchar_t* old = _wgetenv(L"USERPROFILE")) old_ = old;
    folder_ = std::make_unique<ScopedTempDir>("gd-unit-profile-");
    _wputenv_s(L"USERPROFILE", folder_->path().wstring().c_str());
  }
  void TearDown() override {
    _wputenv_s(L"USERPROFILE", old_ ? old_->c_str() : L"");
    folder_.reset();
  }

 private:
  std::unique_ptr<ScopedTempDir> folder_;
  std::optional<std::wstring> old_;
};

[[maybe_unused]] ::testing::Environment* const g_private_profile =
    ::testing::AddGlobalTestEnvironment(new PrivateProfile);

}  // namespace
}  // namespace gd::test
#endif
