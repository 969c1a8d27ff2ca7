// The game's analytics points: the boot hand-over and the best-combo rule.
#include "tests/analytics/AnalyticsFixture.h"

#include <gmock/gmock.h>

#include "analytics/DoPointManager.h"
#include "engine/store/Prefs.h"

namespace {

using namespace com::qarn::sdk;
using Orvex::Manager::DoPointManager;
using engine::log::Level;
using testing::ElementsAre;

class Points : public testing::Test {
 protected:
  sftest::SdkWorld world;
  void SetUp() override { world.device->reachability = engine::NetworkReachability::None; }
  std::vector<std::string> Reported() {
    std::vector<std::string> keys;
    for (const auto& line : world.logs.Lines()) {
      if (line.text.rfind("QarnSDK.LogEvent:", 0) == 0) keys.push_back(line.text.substr(17));
    }
    return keys;
  }
};

TEST_F(Points, InitHandsTheShippedConfigurationAndTheDeviceIdToTheTracer) {
  ASSERT_TRUE(world.Start());
  world.Tracer().SetOpenId("acct-from-login");
  DoPointManager::Ince().Init();
  EXPECT_EQ(world.Tracer().OpenId(), "device-1");
  EXPECT_TRUE(world.logs.Contains("cfg = key,qarn,"));
  const auto& keys = world.Tracer().Keys();
  for (const char* key : {"Level_start", "Level_success", "Level1_maxcomob", "Level10_maxcomob", "Prop1_use",
                          "Prop2_use"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
  EXPECT_TRUE(world.Tracer().IsSendable());
}

TEST_F(Points, EachOperationReportsItsKey) {
  DoPointManager& points = DoPointManager::Ince();
  points.DoLevelStart(4);
  points.DoLevelSucess(4);
  points.DoToolShieldUse(4);
  points.DoToolRunUse(4);
  EXPECT_THAT(Reported(), ElementsAre("Level_start", "Level_success", "Prop1_use", "Prop2_use"));
}

struct ComobCase {
  int level;
  int comob;
  bool reported;
};

TEST_F(Points, BestComboIsReportedOnlyWhenBeatenAndOnlyForTheFirstTenLevels) {
  const ComobCase steps[] = {
      {11, 50, false}, {0, 50, false}, {3, 20, true}, {3, 20, false}, {3, 15, false},
      {3, 21, true},   {2, 0, false},  {10, 1, true}, {1, -5, false},
  };
  DoPointManager& points = DoPointManager::Ince();
  std::size_t before = 0;
  for (const ComobCase& step : steps) {
    points.DoLevelMaxComob(step.level, step.comob);
    const auto reported = Reported();
    EXPECT_EQ(reported.size() > before, step.reported) << step.level << "/" << step.comob;
    if (step.reported) {
      EXPECT_EQ(reported.back(), "Level" + std::to_string(step.level) + "_maxcomob");
    }
    before = reported.size();
  }
  EXPECT_EQ(engine::Prefs::GetInt("Level3_maxcomob"), 21);
  EXPECT_EQ(engine::Prefs::GetInt("Level10_maxcomob"), 1);
  EXPECT_FALSE(engine::Prefs::HasKey("Level11_maxcomob"));
  EXPECT_FALSE(engine::Prefs::HasKey("Level2_maxcomob"));
}

TEST_F(Points, EventsBeforeStartUpReachTheBackendsLaterInOrder) {
  world.config->VerboseLog = true;
  DoPointManager::Ince().DoLevelStart(1);
  DoPointManager::Ince().DoToolRunUse(1);
  ASSERT_TRUE(world.Start());
  DoPointManager::Ince().Init();
  std::vector<std::string> internal;
  for (const auto& line : world.logs.Lines()) {
    if (line.text.rfind("QarnSDK.InternalLogEvent:", 0) == 0) internal.push_back(line.text.substr(25));
  }
  EXPECT_THAT(internal, ElementsAre("Level_start", "Prop2_use"));
}

}  // namespace
