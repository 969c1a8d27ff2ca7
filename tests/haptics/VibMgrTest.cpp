// Vibration pulses through the bridge's vibrator service.
#include <gtest/gtest.h>

#include <vector>

#include "engine/device/DesktopRuntime.h"
#include "engine/device/JavaBridge.h"
#include "game/DataMgr.h"
#include "haptics/VibMgr.h"
#include "tests/support/TempDir.h"

namespace {

class VibMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::RegisterDesktopRuntime(); }
  sftest::TempPrefs prefs;
};

TEST_F(VibMgrTest, PulsesReachTheVibratorWithTheirDurations) {
  DataMgr::Instance().userData.vib = true;
  VibMgr::vibrate();
  VibMgr::vib(100);
  VibMgr::vibrateLong();
  VibMgr::vib(7);
  // The plain pulse is expected as 20 and the long one as 100, while vib() hands its argument on
  // unchanged. Comparing the whole list also checks that nothing else was logged and that the
  // order held.
  EXPECT_EQ(engine::VibrationLog::Recent(), (std::vector<std::int64_t>{20, 100, 100, 7}));
}

TEST_F(VibMgrTest, WithTheSwitchOffNoBridgeCallIsMade) {
  DataMgr::Instance().userData.vib = false;
  // The counter is compared with this reading, so traffic from before it does not matter.
  const std::size_t before = engine::JavaBridge::Traffic();
  VibMgr::vibrate();
  VibMgr::vib(100);
  EXPECT_EQ(engine::JavaBridge::Traffic(), before);
  EXPECT_EQ(engine::VibrationLog::Count(), 0u);
}

// Without the fixture: no runtime is registered.
TEST(VibMgrWithoutRuntime, NothingHappens) {
  sftest::TempPrefs prefs;
  // The switch is on, so the empty log cannot be put down to the setting.
  DataMgr::Instance().userData.vib = true;
  VibMgr::vib(100);
  EXPECT_EQ(engine::VibrationLog::Count(), 0u);
}

}  // namespace
