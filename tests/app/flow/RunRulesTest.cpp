// Rules of a run that need the whole game on the real scene: the colour band by combo, the
// infinite-mode score and its best, the flash-run fired by the filling step, and miss mode.
#include <gtest/gtest.h>

#include <string>

#include "game/MapConfig.h"
#include "screens/Prop_View.h"
#include "screens/Revive_View.h"
#include "screens/Settlement_View.h"
#include "tables/Bean/Beans.h"
#include "tests/app/flow/FlowFixture.h"

namespace {

class RunRulesTest : public flowtest::FlowFixture {
 protected:
  bool JumpNext() { return Player().CalCurInputType() == PlayerCtrl::InputType::Jump; }
  void PressRight() {
    ASSERT_TRUE(Until([&] { return !Player().isHandlePlayer; }, 3.f));
    Press(Icon(JumpNext()));
    ASSERT_TRUE(Until([&] { return !Player().isHandlePlayer; }, 3.f));
  }
  // Straight into an infinite run, as the (hidden) menu button would.
  void EnterInfinite() {
    DataMgr& data = DataMgr::Instance();
    data.isShowMainView = false;
    data.isInf = true;
    const int loads = host->SceneLoads();
    data.ChangeScene();
    ASSERT_TRUE(Until([&] { return host->SceneLoads() > loads && host->Game() != nullptr; }, 3.f));
  }
  static int Reward(const LocalModels::Bean::Mat_Map* band) { return band != nullptr ? band->reward() : 1; }
  // A wrong press (the whole health), then the skip: the settlement.
  void FallAndSkip() {
    ASSERT_TRUE(Until([&] { return !Player().isHandlePlayer; }, 3.f));
    Press(Icon(!JumpNext()));
    ASSERT_TRUE(Until([&] { return host->Revive() != nullptr; }, 2.f));
    Press(host->Revive()->btnSkip.Get());
    ASSERT_TRUE(Until([&] { return host->Settlement() != nullptr; }, 2.f));
  }
};

TEST_F(RunRulesTest, TheBandFollowsTheComboAndTheInfiniteScoreAddsItsRewardPerStep) {
  SetProgress(2, 700);
  EnterInfinite();
  DataMgr& data = DataMgr::Instance();
  ASSERT_FALSE(data.allMats.empty());
  const int firstHit = data.allMats.front()->hit();
  ASSERT_GT(firstHit, 1);
  const int steps = firstHit + 5;
  int expected = 0;
  for (int combo = 1; combo <= steps; ++combo) {
    SCOPED_TRACE("combo " + std::to_string(combo));
    expected += Reward(data.GetHitMap(combo - 1));  // the step is paid at the band it began in
    PressRight();
    EXPECT_EQ(View().tx_score->Text(), std::to_string(combo));
    EXPECT_EQ(data.curMatMap, data.GetHitMap(combo)) << "the band switches at its combo";
    EXPECT_EQ(data.curMatMap != nullptr, combo >= firstHit);
    EXPECT_EQ(Player().totalScore, expected);
    EXPECT_EQ(View().inf_tx_score->Text(), std::to_string(expected));
    EXPECT_EQ(Player().ccolor, Reward(data.curMatMap));
  }
  // A hurt ends the band: after a revive each step pays 1 again.
  Press(Icon(!JumpNext()));
  ASSERT_TRUE(Until([&] { return host->Revive() != nullptr; }, 2.f));
  EXPECT_EQ(data.curMatMap, nullptr);
  Press(host->Revive()->btnGold.Get());
  PressRight();
  EXPECT_EQ(Player().totalScore, expected + 1);
  expected += 1;

  // The best infinite score is kept at the settlement, and a lower one does not replace it.
  ASSERT_TRUE(Until([&] { return !Player().isHandlePlayer; }, 3.f));
  Press(Icon(!JumpNext()));  // the second fall: the fail
  ASSERT_TRUE(Until([&] { return host->Settlement() != nullptr; }, 2.f));
  EXPECT_EQ(host->Settlement()->tx_inf_maxScore->Text(), std::to_string(expected));
  EXPECT_EQ(engine::Prefs::GetInt("inf_maxScore"), expected);
  EnterInfinite();
  FallAndSkip();
  EXPECT_EQ(host->Settlement()->tx_inf_score->Text(), "0");
  EXPECT_EQ(host->Settlement()->tx_inf_maxScore->Text(), std::to_string(expected));
  EXPECT_EQ(engine::Prefs::GetInt("inf_maxScore"), expected);
}

TEST_F(RunRulesTest, TheFlashRunFiresAtTheCompletionOfTheStepThatFillsItsCharge) {
  SetProgress(1, 0);
  SetProgress(DataMgr::Instance().totalLevelCount, 0);  // the longest track
  EnterLevel();
  Press(host->Shop()->tool_run->btn.Get());
  Press(host->Shop()->BtnStart.Get());
  ASSERT_TRUE(DataMgr::Instance().tool_run);
  for (int i = 0; i < 24; ++i) {
    PressRight();
    ASSERT_FALSE(Player().isRun) << "step " << i + 1;
  }
  Press(Icon(JumpNext()));
  ASSERT_TRUE(Until([&] { return Player().curCubeNum == 25; }, 3.f));
  EXPECT_TRUE(Player().isRun) << "fired by the 25th step itself";
  EXPECT_FALSE(View().btn_fight->GetNode().ActiveSelf()) << "the run plays by itself";
}

TEST_F(RunRulesTest, InMissModeTheCountdownCountsAndItsEndTakesTheRestOfTheHealth) {
  SetProgress(2, 0);
  MapConfig::Current().IsMiss = true;
  EnterLevel();
  PlayerCtrl& p = Player();
  engine::ui::Label& countdown = *View().tx_time;
  EXPECT_TRUE(countdown.GetNode().Parent()->ActiveInHierarchy());
  const auto shown = [&] { return std::stoi(countdown.Text()); };
  EXPECT_EQ(shown(), static_cast<int>(p.totalTime)) << "the whole budget before the first press";
  for (int i = 0; i < 8; ++i) PressRight();  // about two seconds of play
  EXPECT_LT(shown(), static_cast<int>(p.totalTime)) << "it counts while the run plays";

  // A wrong press is a miss: the combo breaks, the health stays.
  ASSERT_TRUE(Until([&] { return !p.isHandlePlayer; }, 3.f));
  Press(Icon(!JumpNext()));
  EXPECT_FLOAT_EQ(p.hp, p.maxHp);
  EXPECT_EQ(View().tx_score->Text(), "0");

  // The end of the budget takes whatever health is left.
  p.passTime = p.totalTime - 0.05f;
  ASSERT_TRUE(Until([&] { return host->Revive() != nullptr; }, 1.f));
  EXPECT_FLOAT_EQ(p.hp, 0.f);
  EXPECT_EQ(countdown.Text(), "0s");
}

}  // namespace
