// The funnel's analytics points on the real scene: one session start per program start, the
// revive choice, and one end for every run that was started — also for a run that is left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/DataMgr.h"
#include "screens/GameVIew.h"
#include "screens/Revive_View.h"
#include "screens/Settlement_View.h"
#include "tests/app/flow/FlowFixture.h"

namespace funnelpoints {

using testing::ElementsAre;

class FunnelPointsTest : public flowtest::FlowFixture {
 protected:
  engine::log::Capture logs;
  // The funnel's keys and the level start, in the order the game reported them.
  std::vector<std::string> Points() const {
    static const std::string prefix = "QarnSDK.LogEvent:";
    std::vector<std::string> keys;
    for (const std::string& text : logs.Texts()) {
      if (text.rfind(prefix, 0) != 0) continue;
      const std::string key = text.substr(prefix.size());
      if (key == "Run_end" || key == "Revive" || key == "Session_start" || key == "Level_start") keys.push_back(key);
    }
    return keys;
  }
};

TEST_F(FunnelPointsTest, ARevivedFailAndALeftRunEachEndOnceInOneSession) {
  logs.Clear();
  SetProgress(2, 700);  // a program start
  DataMgr& data = DataMgr::Instance();
  EnterLevel();
  Press(Icon(true));  // a wrong first press costs the whole health
  ASSERT_TRUE(Until([&] { return host->Revive() != nullptr; }, 2.f));
  Press(host->Revive()->btnGold.Get());
  EXPECT_EQ(data.runGoldSpent, 300);
  Frames(30);
  Press(WrongIcon());
  ASSERT_TRUE(Until([&] { return host->Settlement() != nullptr; }, 3.f));
  // Retry, start the run with a right press, then leave it for the menu.
  Press(host->Settlement()->btn_next.Get());
  ASSERT_TRUE(Until([&] { return host->Game() != nullptr && host->Settlement() == nullptr; }, 3.f));
  EXPECT_EQ(data.runGoldSpent, 0) << "each run counts its own spending";
  Press(Icon(Player().CalCurInputType() == PlayerCtrl::InputType::Jump));
  ASSERT_TRUE(View().isStartGame);
  data.GoHome();
  ASSERT_TRUE(Until([&] { return host->Menu() != nullptr; }, 3.f));
  Frames(5);
  EXPECT_THAT(Points(), ElementsAre("Session_start", "Level_start", "Revive", "Run_end", "Level_start", "Run_end"));
}

}  // namespace funnelpoints
