// Every test process keeps its settings in a folder of its own, removed at the end: no test
// reads or writes the user's settings, and none leaves a folder behind in /tmp. A stop that
// one test asks for (a raised SIGTERM) is not carried into the next.
#include <gtest/gtest.h>

#include <memory>

#include "platform/stop_flag.h"
#include "temp_config.h"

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
