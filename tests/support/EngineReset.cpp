// Linked into every test program: each test starts and ends with the engine's process-wide
// state at its start values (before the fixture is made and after it is gone), so no test
// sees another's time, input, scene, tweens, bridge receivers or preference store. Before the
// first test the SDK's services are moved to a port the process holds (TestServices.h).
#include <gtest/gtest.h>

#include "engine/core/EngineState.h"
#include "tests/support/TestServices.h"

namespace sftest {
namespace {

class EngineReset : public ::testing::EmptyTestEventListener {
  void OnTestProgramStart(const ::testing::UnitTest&) override { PutServiceLayerFirst(); }
  void OnTestStart(const ::testing::TestInfo&) override { engine::EngineState::Reset(); }
  void OnTestEnd(const ::testing::TestInfo&) override { engine::EngineState::Reset(); }
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EngineReset);
  return true;
}();

}  // namespace
}  // namespace sftest
