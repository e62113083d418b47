// Every test process keeps its settings in a folder of its own, removed at the end: no test
// reads or writes the user's settings, and none leaves a folder behind in /tmp.
#include <gtest/gtest.h>

#include <memory>

#include "temp_config.h"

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
