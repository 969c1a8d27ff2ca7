// A keyboard player on the real scene: the arrow keys make every press a finger would, the first
// of a level and a guide's included, and the confirm key presses only a screen's marked default.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Input.h"
#include "screens/Prop_View.h"
#include "screens/Revive_View.h"
#include "tests/app/flow/FlowFixture.h"

namespace {

class KeyboardTest : public flowtest::FlowFixture {
 protected:
  void Key(engine::Key key) {
    engine::Input::FeedKeyDown(key);
    Frames(1);
    engine::Input::FeedKeyUp(key);
    Frames(1);
  }
  void Settle() { ASSERT_TRUE(Until([&] { return !Player().isHandlePlayer; }, 3.f)); }
  bool JumpNext() { return Player().CalCurInputType() == PlayerCtrl::InputType::Jump; }
};

TEST_F(KeyboardTest, TheArrowKeysMakeALevelsFirstPress) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    engine::Key key;
    bool started;
    int steps;       // done after the key
    bool reviveOffer;  // the key was a miss
  };
  const Case cases[] = {
      {"right: the first fight", [&] { SetProgress(2, 0); }, engine::Key::Right, true, 1, false},
      {"left: the first jump, where a fight is due", [&] { SetProgress(2, 0); }, engine::Key::Left, true, 0, true},
      {"right on the first launch: through the fight guide",
       [&] {
         engine::Prefs::SetInt("NewUser_Jump", 1);  // only the fight guide is due
         Restart();
       },
       engine::Key::Right, true, 1, false},
      {"right while the shop is open: nothing", [&] { SetProgress(6, 0); }, engine::Key::Right, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Prefs::DeleteAll();
    Restart();
    c.setUp();
    EnterLevel();
    Key(c.key);
    Settle();
    EXPECT_EQ(Player().isStartGame, c.started);
    EXPECT_EQ(Player().curCubeNum, c.steps);
    EXPECT_EQ(host->Revive() != nullptr, c.reviveOffer);
    if (c.steps > 0) {
      if (engine::Node* guide = View().btn_newUser_fight->GetNode().Parent()) EXPECT_FALSE(guide->ActiveSelf());
      // From then on a pointer press is one press: at pointer-down, not once more at release.
      Press(Icon(JumpNext()));
      Settle();
      EXPECT_EQ(Player().curCubeNum, c.steps + 1);
      Key(JumpNext() ? engine::Key::Left : engine::Key::Right);
      Settle();
      EXPECT_EQ(Player().curCubeNum, c.steps + 2);
    }
  }
}

TEST_F(KeyboardTest, TheLeftArrowTakesTheJumpGuide) {
  SetProgress(1, 0);
  engine::Prefs::SetInt("NewUser_Jump", 0);  // the jump guide is still due
  Restart();
  EnterLevel();
  engine::Node* guide = View().btn_newUser_jump->GetNode().Parent();
  for (int i = 0; i < 20 && !guide->ActiveSelf(); ++i) {
    Key(engine::Key::Right);
    Settle();
  }
  ASSERT_TRUE(guide->ActiveSelf()) << "the track reached its first gap";
  EXPECT_FALSE(Player().CanPlayGame()) << "the guide holds the run";
  const int segment = Player().curMapIndex;
  Key(engine::Key::Left);
  Settle();
  EXPECT_FALSE(guide->ActiveSelf());
  EXPECT_EQ(Player().curMapIndex, segment + 1) << "the jump crossed the gap";
  EXPECT_GT(Player().hp, 0.f);
}

TEST_F(KeyboardTest, TheConfirmKeyPressesOnlyTheMarkedDefault) {
  SetProgress(2, 700);
  EnterLevel();
  // The game screen marks none: with the pointer resting on the fight button, Enter does nothing.
  engine::Input::FeedPointerMove(stepfight::GameHost::ScreenCentre(Icon(false)));
  Key(engine::Key::Enter);
  EXPECT_FALSE(Player().isStartGame);
  // The revive's default is the gold revive, wherever the pointer rests.
  Press(Icon(true));
  ASSERT_TRUE(Until([&] { return host->Revive() != nullptr; }, 2.f));
  engine::Input::FeedPointerMove(stepfight::GameHost::ScreenCentre(host->Revive()->btnSkip->GetNode()));
  Key(engine::Key::Space);
  EXPECT_EQ(host->Revive(), nullptr);
  EXPECT_FLOAT_EQ(Player().hp, 5.f);
  EXPECT_NE(DataMgr::Instance().gameResult, GameResult::Fail) << "revived, not failed";
}

}  // namespace
