#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/device/DesktopRuntime.h"
#include "engine/device/JavaBridge.h"

using namespace engine;

namespace {

class DesktopRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDesktopRuntime();
  }
  void TearDown() override {
    VibrationLog::SetListener({});
  }
  // The phone's way to the vibrator: activity, service name, service.
  JavaObjectPtr Vibrator() {
    JavaObjectPtr activity = JavaBridge::AsObject(JavaBridge::GetStatic(kPlayerClassName, "currentActivity"));
    auto name = JavaBridge::AsString(JavaBridge::GetStatic("android.app.Service", "VIBRATOR_SERVICE"));
    if (!activity || !name) return nullptr;
    return JavaBridge::AsObject(JavaBridge::Call(activity, "getSystemService", {*name}));
  }
  log::Capture logs;
};

TEST_F(DesktopRuntimeTest, VibrationsAreRecordedAndOfferedToTheFrontEnd) {
  std::vector<std::int64_t> heard;
  VibrationLog::SetListener([&](std::int64_t ms) { heard.push_back(ms); });
  JavaObjectPtr vibrator = Vibrator();
  ASSERT_NE(vibrator, nullptr);
  // Vibrator() uses the bridge three times: two static fields and one call.
  EXPECT_EQ(JavaBridge::Traffic(), 3u);
  // The loop variable's type turns the int literals into 64-bit values, the type `vibrate`
  // expects.
  for (std::int64_t ms : {20, 100}) JavaBridge::Call(vibrator, "vibrate", {ms});
  EXPECT_EQ(VibrationLog::Count(), 2u);
  EXPECT_EQ(VibrationLog::Recent(), (std::vector<std::int64_t>{20, 100}));
  EXPECT_EQ(heard, (std::vector<std::int64_t>{20, 100}));
  EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(DesktopRuntimeTest, WrongCallsRecordNothingAndWarn) {
  JavaObjectPtr vibrator = Vibrator();
  ASSERT_NE(vibrator, nullptr);
  for (const JavaArgs& args : {JavaArgs{}, JavaArgs{std::string("100")}, JavaArgs{true}}) {
    JavaBridge::Call(vibrator, "vibrate", args);
  }
  EXPECT_EQ(VibrationLog::Count(), 0u);
  EXPECT_TRUE(logs.Has(log::Level::Warning, "Vibrator.vibrate: expects one long argument"));

  JavaObjectPtr activity = JavaBridge::AsObject(JavaBridge::GetStatic(kPlayerClassName, "currentActivity"));
  EXPECT_FALSE(JavaBridge::Call(activity, "getSystemService", {std::string("location")}).has_value());
  // The argument is a proper one, so the null object alone is at fault.
  EXPECT_FALSE(JavaBridge::Call(nullptr, "vibrate", {std::int64_t{5}}).has_value());
  EXPECT_TRUE(logs.Has(log::Level::Warning, "JavaBridge: vibrate called on a null object"));
  EXPECT_FALSE(JavaBridge::GetStatic("android.app.Service", "POWER_SERVICE").has_value());
  EXPECT_TRUE(logs.Has(log::Level::Warning, "JavaBridge: no static field android.app.Service.POWER_SERVICE"));
  EXPECT_FALSE(JavaBridge::AsString(JavaBridge::GetStatic(kPlayerClassName, "currentActivity")).has_value());
}

TEST_F(DesktopRuntimeTest, RecentKeepsOnlyTheLatest) {
  // Needs kKept to be at most 70. With a kKept of 50, for example, the kept values would be 21 to
  // 70, since 70 - 50 + 1 = 21, while Count() would still give 70.
  for (std::int64_t ms = 1; ms <= 70; ++ms) VibrationLog::Record(ms);
  const std::vector<std::int64_t> recent = VibrationLog::Recent();
  ASSERT_EQ(recent.size(), VibrationLog::kKept);
  EXPECT_EQ(recent.front(), 70 - static_cast<std::int64_t>(VibrationLog::kKept) + 1);
  EXPECT_EQ(recent.back(), 70);
  EXPECT_EQ(VibrationLog::Count(), 70u);
}

}  // namespace
