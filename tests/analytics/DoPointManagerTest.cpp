// The game's analytics points: the boot hand-over and the best-combo rule.
#include "tests/analytics/AnalyticsFixture.h"

#include <gmock/gmock.h>

#include <map>

#include "analytics/points/DoPointManager.h"
#include "analytics/TraceBase.h"
#include "engine/store/Prefs.h"

namespace {

using namespace com::qarn::sdk;
using Orvex::Manager::DoPointManager;
using engine::log::Level;
using testing::ElementsAre;

// Runs the points against an SDK world without a network and reads the outcome from the captured
// log, so no server is needed.
class Points : public testing::Test {
 protected:
  sftest::SdkWorld world;
  void SetUp() override { world.device->reachability = engine::NetworkReachability::None; }
  std::vector<std::string> Reported() {
    std::vector<std::string> keys;
    for (const auto& line : world.logs.Lines()) {
      // The prefix is 17 characters long, so what remains is the bare event key, in the order the
      // events were logged.
      if (line.text.rfind("QarnSDK.LogEvent:", 0) == 0) keys.push_back(line.text.substr(17));
    }
    return keys;
  }
};

// The open id is first set to a login account, so finding "device-1" afterwards proves that Init
// overwrote it rather than that it was there from the start.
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

// Every key the game reports, with its name in each backend's column of the shipped
// configuration ("" where that backend does not report the key).
struct ShippedRoute {
  const char* key;
  const char* qarn;
  const char* firebase;
  const char* adjust;
  const char* facebook;
};

// Checks the shipped configuration in both directions: each route in the table must hold in all
// four backends, and the tracer may know no key that the table lacks.
TEST_F(Points, ShippedConfigurationRoutesEveryKeyToEachBackendUnderItsName) {
  const ShippedRoute routes[] = {
      {"Level_start", "level_start", "level_start", "q7k2m9", "fb_level_start"},
      {"Level_success", "level_success", "level_up", "x3h8pd", "fb_mobile_level_achieved"},
      {"Level1_maxcomob", "level1_maxcomob", "level1_maxcomob", "c1r5tz", ""},
      {"Level2_maxcomob", "level2_maxcomob", "level2_maxcomob", "c2w8nf", ""},
      {"Level3_maxcomob", "level3_maxcomob", "level3_maxcomob", "c3j6ua", ""},
      {"Level4_maxcomob", "level4_maxcomob", "level4_maxcomob", "c4b9ke", ""},
      {"Level5_maxcomob", "level5_maxcomob", "level5_maxcomob", "c5m2qy", ""},
      {"Level6_maxcomob", "level6_maxcomob", "level6_maxcomob", "c6v7hs", ""},
      {"Level7_maxcomob", "level7_maxcomob", "level7_maxcomob", "c7d4xg", ""},
      {"Level8_maxcomob", "level8_maxcomob", "level8_maxcomob", "c8p1wl", ""},
      {"Level9_maxcomob", "level9_maxcomob", "level9_maxcomob", "c9f3oc", ""},
      {"Level10_maxcomob", "level10_maxcomob", "level10_maxcomob", "c0n5ri", ""},
      {"Prop1_use", "prop1_use", "prop_shield_use", "p1s8ve", ""},
      {"Prop2_use", "prop2_use", "prop_run_use", "p2r4jb", ""},
  };
  ASSERT_TRUE(world.Start());
  DoPointManager::Ince().Init();
  std::map<std::string, std::shared_ptr<TraceBase>> backends;
  for (const auto& backend : world.Tracer().Backends()) {
    backends[backend->GetTraceName()] = std::dynamic_pointer_cast<TraceBase>(backend);
  }
  ASSERT_EQ(backends.size(), 4u);
  std::vector<std::string> keys;
  for (const ShippedRoute& route : routes) {
    keys.push_back(route.key);
    const std::pair<const char*, const char*> columns[] = {
        {"qarn", route.qarn}, {"firebase", route.firebase}, {"adjust", route.adjust}, {"facebook", route.facebook}};
    for (const auto& [backend, name] : columns) {
      // Indexing the map with an absent name inserts a null pointer, as does a backend that is not
      // a TraceBase, so this must stop the test before the pointer is used below.
      ASSERT_TRUE(backends[backend]) << backend;
      // An empty name in the table means not traceable: "Level1_maxcomob" has "" for facebook, so
      // IsTracable must be false there and GetValue must return "".
      EXPECT_EQ(backends[backend]->IsTracable(route.key), *name != '\0') << route.key << " in " << backend;
      EXPECT_EQ(backends[backend]->GetValue(route.key), name) << route.key << " in " << backend;
    }
  }
  std::vector<std::string> shipped;
  for (const std::string& key : world.Tracer().Keys()) {
    if (!key.empty()) shipped.push_back(key);  // the line after the last line break
  }
  // Vectors are compared, so the table must also list its keys in the order of the configuration.
  EXPECT_EQ(shipped, keys) << "a key without a route, or a route the game never reports";
}

// The host is never started here: the event lines are logged at the call itself, and the level
// passed in does not show in the key.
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

// The steps share one preference store, so their order matters. Level 3 reports 20, stays silent
// for 20 and 15, then reports 21. Levels 0 and 11 lie outside the range of 1 to 10, and a combo of
// 0 or -5 does not beat a level with no stored best.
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
    // The log keeps growing, so each step is judged by whether it added a line to the count of the
    // step before.
    before = reported.size();
  }
  EXPECT_EQ(engine::Prefs::GetInt("Level3_maxcomob"), 21);
  EXPECT_EQ(engine::Prefs::GetInt("Level10_maxcomob"), 1);
  // A refused combo must leave nothing behind: level 11 is out of range and level 2 only ever got
  // 0, so neither may have a stored key.
  EXPECT_FALSE(engine::Prefs::HasKey("Level11_maxcomob"));
  EXPECT_FALSE(engine::Prefs::HasKey("Level2_maxcomob"));
}

// Two events are raised before Initialize has run. They must be held and passed on after start-up
// and Init, once each and in the order they were raised.
TEST_F(Points, EventsBeforeStartUpReachTheBackendsLaterInOrder) {
  world.config->VerboseLog = true;
  DoPointManager::Ince().DoLevelStart(1);
  DoPointManager::Ince().DoToolRunUse(1);
  ASSERT_TRUE(world.Start());
  DoPointManager::Ince().Init();
  std::vector<std::string> internal;
  for (const auto& line : world.logs.Lines()) {
    // This prefix is 25 characters long and marks the later hand-over, unlike the
    // "QarnSDK.LogEvent:" line that Reported reads.
    if (line.text.rfind("QarnSDK.InternalLogEvent:", 0) == 0) internal.push_back(line.text.substr(25));
  }
  EXPECT_THAT(internal, ElementsAre("Level_start", "Prop2_use"));
}

}  // namespace
