// On the real scene, driven by pointer presses: a player whose health runs out while a step
// moves does not win, a revive always plays on, and a screen's one-shot buttons act once however
// a press, its release and the confirm key fall within one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "game/MapConfig.h"
#include "game/play/MapItem.h"
#include "screens/Prop_View.h"
#include "screens/Revive_View.h"
#include "screens/Settings_View.h"
#include "screens/Settlement_View.h"
#include "tests/app/flow/FlowFixture.h"

namespace {

using Input = PlayerCtrl::InputType;

class FallAndOneShotTest : public flowtest::FlowFixture {
 protected:
  bool JumpNext() { return Player().CalCurInputType() == Input::Jump; }
  // The next step of the track ends on the last cube of the last segment: a step along the last
  // segment, or the jump onto a last segment of one cube.
  bool LastStepAhead() {
    PlayerCtrl& p = Player();
    auto find = [&](int key) {
      auto it = p.mapDic.find(key);
      return it == p.mapDic.end() ? nullptr : it->second.Get();
    };
    const MapItem* seg = find(p.curMapIndex);
    if (seg == nullptr) return false;
    if (p.curMapIndex == p.limitMapCount) return seg->curIndex == seg->totalCount - 1;
    const MapItem* last = find(p.limitMapCount);
    return p.curMapIndex + 1 == p.limitMapCount && seg->curIndex == seg->totalCount && last != nullptr &&
           last->totalCount == 1;
  }
  // The run's next press as soon as it takes one: the button the track wants; then its step
  // to the end.
  void PressRight() {
    ASSERT_TRUE(Until([&] { return !Player().isHandlePlayer; }, 3.f));
    Press(Icon(JumpNext()));
    ASSERT_TRUE(Until([&] { return !Player().isHandlePlayer; }, 3.f));
  }
  // The right button, then, while that step still moves, the wrong one: a miss that takes the
  // last 10 health points (or the 5 a revive gave).
  void FallDuringTheNextStep() {
    ASSERT_TRUE(Until([&] { return !Player().isHandlePlayer; }, 3.f));
    const bool jump = JumpNext();
    Press(Icon(jump));
    ASSERT_TRUE(Player().isHandlePlayer) << "the step still moves";
    Press(Icon(!jump));
    ASSERT_FLOAT_EQ(Player().hp, 0.f);
    ASSERT_TRUE(Until([&] { return !Player().isHandlePlayer; }, 3.f));
  }
  void PlayToTheLastStep() {
    for (int i = 0; i < 400 && !LastStepAhead(); ++i) {
      PressRight();
      ASSERT_GT(Player().hp, 0.f);
    }
    ASSERT_TRUE(LastStepAhead());
  }
  // Pointer down on `node`, the Enter key and the pointer up, all in one frame.
  void PressWithEnter(const engine::Node& node) {
    const glm::vec2 at = stepfight::GameHost::ScreenCentre(node);
    engine::Input::FeedPointerDown(at);
    engine::Input::FeedKeyDown(engine::Key::Enter);
    engine::Input::FeedPointerUp(at);
    Frames(1);
    engine::Input::FeedKeyUp(engine::Key::Enter);
    Frames(1);
  }
  void PressWithEnter(const engine::ui::Button* button) {
    ASSERT_NE(button, nullptr);
    PressWithEnter(button->GetNode());
  }
  // A first press on the wrong button: the revive offer.
  void FallAtOnce() {
    Press(Icon(!JumpNext()));
    ASSERT_TRUE(Until([&] { return host->Revive() != nullptr; }, 2.f));
  }
};

TEST_F(FallAndOneShotTest, AFallDuringTheLastStepIsNoWinAndLeavesTheLevel) {
  struct Case {
    const char* what;
    bool reviveEarlier;  // a fall and a gold revive before the last step
  };
  for (const Case& c : {Case{"first fall", false}, Case{"second fall, after a used revive", true}}) {
    SCOPED_TRACE(c.what);
    SetProgress(2, 700);
    EnterLevel();
    DataMgr& data = DataMgr::Instance();
    if (c.reviveEarlier) {
      FallAtOnce();
      Press(host->Revive()->btnGold.Get());
      ASSERT_FLOAT_EQ(Player().hp, 5.f);
    }
    PlayToTheLastStep();
    const int combo = std::stoi(View().tx_score->Text());
    FallDuringTheNextStep();
    Frames(40);  // past the 0.5 s in which a result would open its settlement
    EXPECT_NE(data.gameResult, GameResult::Win);
    EXPECT_EQ(data.userData.maxLevel, 2);
    EXPECT_EQ(engine::Prefs::GetInt("MaxLevel"), 2);
    EXPECT_EQ(View().tx_score->Text(), "0") << "the fall broke the combo of " << combo << " and added nothing";
    if (c.reviveEarlier) {
      EXPECT_EQ(host->Revive(), nullptr) << "no second offer";
      ASSERT_NE(host->Settlement(), nullptr);
      EXPECT_EQ(data.gameResult, GameResult::Fail);
      EXPECT_TRUE(host->Settlement()->tx_fail->GetNode().ActiveSelf());
    } else {
      EXPECT_EQ(host->Settlement(), nullptr);
      ASSERT_NE(host->Revive(), nullptr);
      Press(host->Revive()->btnSkip.Get());
      ASSERT_TRUE(Until([&] { return host->Settlement() != nullptr; }, 2.f));
      EXPECT_EQ(data.gameResult, GameResult::Fail);
    }
    EXPECT_EQ(data.userData.maxLevel, 2);
  }
}

TEST_F(FallAndOneShotTest, AfterARevivedLastStepFallTheNextRightPressReachesTheEnd) {
  SetProgress(2, 700);
  EnterLevel();
  PlayToTheLastStep();
  FallDuringTheNextStep();
  ASSERT_NE(host->Revive(), nullptr);
  Press(host->Revive()->btnGold.Get());
  EXPECT_FALSE(Player().isHandlePlayer);
  Press(Icon(JumpNext()));
  ASSERT_TRUE(Until([&] { return host->Settlement() != nullptr; }, 3.f));
  EXPECT_EQ(DataMgr::Instance().gameResult, GameResult::Win);
  EXPECT_EQ(DataMgr::Instance().userData.maxLevel, 3);
}

TEST_F(FallAndOneShotTest, ARevivedFallOnTheStepThatWouldFillTheFlashRunPlaysOn) {
  // The last level has the longest track: room for 25 steps, the run's 15 and more.
  SetProgress(1, 700);
  SetProgress(DataMgr::Instance().totalLevelCount, 700);
  DataMgr& data = DataMgr::Instance();
  EnterLevel();
  Prop_View* shop = host->Shop();
  ASSERT_NE(shop, nullptr);
  Press(shop->tool_run->btn.Get());
  Press(shop->BtnStart.Get());
  ASSERT_TRUE(data.tool_run);
  ASSERT_GE(Player().totalCubeNum, 50);

  // 24 scored steps leave the charge one step short of full.
  for (int i = 0; i < 24; ++i) PressRight();
  ASSERT_LT(data.sumOfToolRunRate, 1.f);
  ASSERT_GT(data.sumOfToolRunRate + MapConfig::linkCount_tool_shield, 1.f - 1e-4f);
  FallDuringTheNextStep();
  EXPECT_FALSE(Player().isRun) << "no flash-run starts on a fallen player";
  ASSERT_NE(host->Revive(), nullptr);
  Press(host->Revive()->btnGold.Get());
  ASSERT_TRUE(Player().CanPlayGame());

  // The next right press moves the player, its step fills the charge and the run plays.
  const int before = Player().curCubeNum;
  Press(Icon(JumpNext()));
  EXPECT_TRUE(Player().isHandlePlayer);
  ASSERT_TRUE(Until([&] { return Player().isRun; }, 3.f));
  ASSERT_TRUE(Until([&] { return !Player().isRun; }, 10.f));
  EXPECT_EQ(Player().curCubeNum, before + MapConfig::tool_run_max_atkCount) << "the filling step counts as the run's first";
  PressRight();
  EXPECT_EQ(Player().curCubeNum, before + MapConfig::tool_run_max_atkCount + 1) << "and the player plays on";
  EXPECT_GT(Player().hp, 0.f);
}

TEST_F(FallAndOneShotTest, PressEnterAndReleaseInOneFrameActOnceOnEachOneShotButton) {
  struct Case {
    const char* what;
    std::function<void()> reach;                 // from a fresh start to the screen
    std::function<engine::ui::Button*()> button;  // pressed with Enter in one frame
    std::function<void()> check;
  };
  engine::log::Capture log;
  int loadsBefore = 0;
  const auto failToSettlement = [&] {
    SetProgress(2, 0);
    EnterLevel();
    FallAtOnce();
    Press(host->Revive()->btnSkip.Get());
    ASSERT_TRUE(Until([&] { return host->Settlement() != nullptr; }, 2.f));
    loadsBefore = host->SceneLoads();
  };
  const Case cases[] = {
      {"menu start", [&] { SetProgress(2, 0); }, [&] { return host->Menu()->btnStart.Get(); },
       [&] {
         ASSERT_TRUE(Until([&] { return host->Game() != nullptr; }, 3.f));
         const auto texts = log.Texts();
         EXPECT_EQ(std::count(texts.begin(), texts.end(), "Btn Start"), 1);
       }},
      {"shop start with a stocked tool",
       [&] {
         SetProgress(6, 0);
         EnterLevel();
         Press(host->Shop()->tool_shield->btn.Get());
       },
       [&] { return host->Shop()->BtnStart.Get(); },
       [&] {
         EXPECT_EQ(host->Shop(), nullptr);
         EXPECT_EQ(DataMgr::Instance().userData.tool_shield, 2) << "one tool taken";
         EXPECT_TRUE(DataMgr::Instance().tool_shield);
       }},
      {"shop start with a bought tool",
       [&] {
         engine::Prefs::SetInt("Tool_shield", 0);
         SetProgress(6, 200);
         EnterLevel();
         Press(host->Shop()->tool_shield->btn.Get());
       },
       [&] { return host->Shop()->BtnStart.Get(); },
       [&] {
         EXPECT_EQ(DataMgr::Instance().userData.gold, 50) << "paid once";
         EXPECT_EQ(DataMgr::Instance().userData.tool_shield, 0);
       }},
      {"gold revive",
       [&] {
         SetProgress(2, 700);
         EnterLevel();
         FallAtOnce();
       },
       [&] { return host->Revive()->btnGold.Get(); },
       [&] {
         EXPECT_EQ(host->Revive(), nullptr);
         EXPECT_EQ(DataMgr::Instance().userData.gold, 400) << "charged once";
         EXPECT_FLOAT_EQ(Player().hp, 5.f) << "revived once";
       }},
      {"settlement next after a win",
       [&] {
         SetProgress(2, 0);
         EnterLevel();
         PlayToSettlement();
         loadsBefore = host->SceneLoads();
       },
       [&] { return host->Settlement()->btn_next.Get(); },
       [&] {
         Frames(30);
         EXPECT_EQ(host->SceneLoads(), loadsBefore + 1);
         EXPECT_EQ(DataMgr::Instance().userData.maxLevel, 3);
         EXPECT_NE(host->Game(), nullptr);
       }},
      {"settlement retry after a fail",
       failToSettlement,
       [&] { return host->Settlement()->btn_next.Get(); },
       [&] {
         Frames(30);
         EXPECT_EQ(host->SceneLoads(), loadsBefore + 1);
         EXPECT_EQ(DataMgr::Instance().userData.maxLevel, 2);
         EXPECT_NE(host->Game(), nullptr);
       }},
      {"settlement home: the confirm key's next came first and alone",
       failToSettlement,
       [&] { return host->Settlement()->home.Get(); },
       [&] {
         Frames(30);
         EXPECT_EQ(host->SceneLoads(), loadsBefore + 1);
         EXPECT_EQ(host->Menu(), nullptr) << "one action: the retry, not a retry and then home";
         EXPECT_NE(host->Game(), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Prefs::SetInt("Tool_shield", 3);
    c.reach();
    if (HasFatalFailure()) return;
    log.Clear();
    PressWithEnter(c.button());
    c.check();
  }
}

TEST_F(FallAndOneShotTest, TheVideoRevivesOncePerOffer) {
  // No ad network grants a video here; its reward, however often it came, revives once.
  SetProgress(2, 0);
  EnterLevel();
  FallAtOnce();
  Revive_View* offer = host->Revive();
  offer->OnFreeRevive();
  offer->OnFreeRevive();
  EXPECT_FLOAT_EQ(Player().hp, 5.f);
  Frames(1);
  EXPECT_EQ(host->Revive(), nullptr);
  PressRight();
  EXPECT_EQ(Player().curCubeNum, 1) << "the next right press moves the player";
}

}  // namespace

namespace {

class ClosingScreenTest : public flowtest::FlowFixture {};

TEST_F(ClosingScreenTest, AScreenClosingWithAnAnimationTakesNoPressMeanwhile) {
  Press(host->Menu()->btnSetting.Get());
  Settings_View* settings = host->Settings();
  ASSERT_NE(settings, nullptr);
  Frames(15);  // the pop-in
  const bool sound = DataMgr::Instance().userData.sound;
  Press(settings->btnClose.Get());  // 0.2 s of fade before it goes
  ASSERT_NE(host->Settings(), nullptr) << "still fading";
  Press(settings->btnSound.Get());
  EXPECT_EQ(DataMgr::Instance().userData.sound, sound) << "a press on a closing screen does nothing";
  ASSERT_TRUE(Until([&] { return host->Settings() == nullptr; }, 1.f));
}

}  // namespace
