// The game screen's HUD rules, the settlement's reward rotation and the menu's level strip,
// on the real layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/store/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "game/MapConfig.h"
#include "screens/GameVIew.h"
#include "screens/MainView.h"
#include "screens/Revive_View.h"
#include "screens/Settlement_View.h"
#include "tests/screens/ScreenFixture.h"

namespace {

class GameScreensTest : public ScreenFixture {
 protected:
  GameVIew& OpenGame() {
    // Set before Open, so that anything the view reads from the record while opening finds level
    // 2.
    DataMgr::Instance().userData.maxLevel = 2;
    GameVIew* view = mgr->Open<GameVIew>();
    EXPECT_NE(view, nullptr);
    return *view;
  }
};

TEST_F(GameScreensTest, ProgressBarShowsTheWholePercentAndAFullBarPastTheEnd) {
  GameVIew& view = OpenGame();
  struct Case {
    int cur, total;
    const char* text;
    float fill;
  };
  // The text drops the fraction, so 1/3 reads 33%, and 4/3 is held at a full bar instead of
  // reading 133%.
  for (const Case& c : {Case{1, 3, "33%", 1.f / 3.f}, Case{3, 3, "100%", 1.f}, Case{4, 3, "100%", 1.f},
                        Case{0, 5, "0%", 0.f}}) {
    view.SetProcess(c.cur, c.total);
    // Runs 16 frames before the bar is read, so a fill that moves over several frames has time to
    // arrive.
    Seconds(0.25f);
    EXPECT_EQ(view.processT->Text(), c.text) << c.cur << "/" << c.total;
    EXPECT_NEAR(view.process->FillAmount(), c.fill, 1e-4f);
    // The label moves with the fill: at 1/3 it stands a third of processHeight along x from
    // processTxOffset.
    EXPECT_NEAR(view.processT->GetNode().LocalPosition().x, view.processTxOffset + c.fill * view.processHeight, 0.5f);
  }
}

TEST_F(GameScreensTest, ThePercentageRidesAtTheFillsEndAndStaysWholeOnTheScreen) {
  GameVIew& view = OpenGame();
  auto& bar = *view.process->GetNode().Parent()->GetComponent<engine::ui::RectTransform>();
  auto& label = *view.processT->GetComponent<engine::ui::RectTransform>();
  const engine::ui::Rect screen = engine::ui::FrameOf(view.GetNode()).ScreenRect();
  // The loop overwrites the bar's anchors and size, so each case is built from these saved values
  // and not from what the case before it left.
  const glm::vec2 authoredMin = bar.AnchorMin(), authoredMax = bar.AnchorMax(), authoredSize = bar.SizeDelta();
  struct Case {
    const char* layout;
    bool fullWidth;  // the bar stretched over the whole screen: its ends are at the edges
    float width;     // else its width
    int cur, total;
  };
  // The cases put the fill's end inside the screen and at both of its edges. In the full-width
  // layout 0/4 ends at the left edge and 5/4, capped, at the right one, where a centred label
  // would be cut in half.
  const Case cases[] = {
      {"as laid out", false, authoredSize.x, 0, 4},  {"as laid out", false, authoredSize.x, 1, 4},
      {"as laid out", false, authoredSize.x, 4, 4},  {"edge to edge", true, 0.f, 0, 4},
      {"edge to edge", true, 0.f, 2, 4},             {"edge to edge", true, 0.f, 5, 4},
      {"narrowed after opening", false, 400.f, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.cur) + "/" + std::to_string(c.total));
    bar.SetAnchorMin(c.fullWidth ? glm::vec2(0.f, authoredMin.y) : authoredMin);
    bar.SetAnchorMax(c.fullWidth ? glm::vec2(1.f, authoredMax.y) : authoredMax);
    bar.SetSizeDelta({c.width, authoredSize.y});
    view.SetProcess(c.cur, c.total);
    Seconds(0.25f);
    const engine::ui::Rect fill = engine::ui::FrameOf(view.process->GetNode()).ScreenRect();
    const engine::ui::Rect shown = label.ScreenRect();
    const float end = std::min(1.f, static_cast<float>(c.cur) / static_cast<float>(c.total));
    // The fill's frame spans the whole bar whatever the progress, so the end is worked out from
    // it: a frame from 100 to 500 at 1/4 ends at 200.
    const float fillEnd = fill.min.x + end * (fill.max.x - fill.min.x);
    EXPECT_GE(shown.min.x, screen.min.x - 0.5f);
    EXPECT_LE(shown.max.x, screen.max.x + 0.5f);
    // A label that fits when centred on the fill's end must be centred there. Otherwise it must
    // lie flush with the nearer edge: on a screen starting at 0, a label 100 wide with the fill
    // ending at 30 would begin at -20, so its left side has to be at 0.
    if (fillEnd - shown.Size().x / 2 >= screen.min.x && fillEnd + shown.Size().x / 2 <= screen.max.x) {
      EXPECT_NEAR(shown.Center().x, fillEnd, 0.5f) << "at the fill's end";
    } else {
      // Held at the edge the end is past.
      const bool left = fillEnd < screen.Center().x;
      EXPECT_NEAR(left ? shown.min.x : shown.max.x, left ? screen.min.x : screen.max.x, 0.5f) << "at the screen's edge";
    }
  }
}

TEST_F(GameScreensTest, TheCountdownShowsOnlyWhereItCounts) {
  for (bool miss : {false, true}) {
    // Chosen before the view opens, because the check below reads the state the view has right
    // after opening.
    MapConfig::Current().IsMiss = miss;
    GameVIew& view = OpenGame();
    EXPECT_EQ(view.tx_time->GetNode().Parent()->ActiveSelf(), miss) << "miss mode " << miss;
    view.Close();
  }
  // The map configuration is reached through a static accessor and not owned by the fixture, so
  // the flag is put back for later tests.
  MapConfig::Current().IsMiss = false;
}

TEST_F(GameScreensTest, HealthPipsCountdownAndMultiplier) {
  GameVIew& view = OpenGame();
  ASSERT_EQ(view.bloods.size(), 3u);
  // The lit pips match three times the health rounded up: 0.67 gives 2.01 and so 3 pips, 0.2 gives
  // 0.6 and so 1. A player with any health left in these cases keeps a pip.
  for (auto [p, lit] : std::vector<std::pair<float, int>>{{1.f, 3}, {0.67f, 3}, {0.5f, 2}, {0.2f, 1}, {0.f, 0}}) {
    view.SetBloodProcess(p);
    int shown = 0;
    for (auto& pip : view.bloods) shown += pip->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(shown, lit) << p;
  }
  const glm::vec4 white{1, 1, 1, 1}, red{1, 0, 0, 1};
  struct Time {
    float t;
    const char* text;
    glm::vec4 colour;
  };
  // Seconds are rounded up, so 9.2 reads 10s, and time below zero reads 0s. The colour has turned
  // red by 9.2 and is still white at 10.5.
  for (const Time& c : {Time{10.5f, "11s", white}, Time{9.2f, "10s", red}, Time{-1.f, "0s", red}, Time{0.f, "0s", red}}) {
    view.CheckTime(c.t);
    EXPECT_EQ(view.tx_time->Text(), c.text) << c.t;
    EXPECT_EQ(view.tx_time->Color(), c.colour) << c.t;
  }
  engine::Node* badge = view.inf_tx_reward->GetNode().Parent();
  // A multiplier of 1 changes nothing, so its badge is hidden.
  view.ShowInfReward(1);
  EXPECT_FALSE(badge->ActiveSelf());
  view.ShowInfReward(3);
  EXPECT_TRUE(badge->ActiveSelf());
  EXPECT_EQ(view.inf_tx_reward->Text(), "x3");
}

TEST_F(GameScreensTest, CombosChargeOnlyTakenToolsAndAHitResetsTheCountNotTheCharges) {
  GameVIew& view = OpenGame();
  DataMgr& data = DataMgr::Instance();
  data.tool_shield = true;  // taken; the flash-run is not
  // Has to follow the flag above: this call is what gives a taken tool its full charge.
  view.CheckTools();
  EXPECT_FLOAT_EQ(data.sumOfToolShieldRate, 1.f);  // starts full
  data.sumOfToolShieldRate = 0.f;                  // as after absorbing a hit
  // Nineteen combos must leave the charge short of full and its marker hidden; the next one
  // completes it.
  for (int i = 0; i < 19; ++i) view.AddScore();
  EXPECT_LT(data.sumOfToolShieldRate, 1.f);
  EXPECT_FALSE(view.tool_shield_quan->ActiveSelf());
  view.AddScore();  // the twentieth
  EXPECT_FLOAT_EQ(data.sumOfToolShieldRate, 1.f);
  EXPECT_TRUE(view.tool_shield_quan->ActiveSelf());
  // The flash-run was not taken, so the same twenty combos add nothing to it.
  EXPECT_FLOAT_EQ(data.sumOfToolRunRate, 0.f);
  EXPECT_EQ(view.tx_score->Text(), "20");
  EXPECT_TRUE(view.tx_score->GetNode().Parent()->ActiveSelf());

  // A hit clears the running count and hides it, but keeps the shield's charge. The best count
  // also survives: maxScore is still 20 after the new count has reached 1.
  view.ByHurt();
  EXPECT_EQ(view.tx_score->Text(), "0");
  EXPECT_FALSE(view.tx_score->GetNode().Parent()->ActiveSelf());
  EXPECT_FLOAT_EQ(data.sumOfToolShieldRate, 1.f);
  view.AddScore();
  EXPECT_EQ(view.tx_score->Text(), "1");
  EXPECT_EQ(view.maxScore, 20);
}

TEST_F(GameScreensTest, SettlementPaysTheCappedBestComboAndRotatesTheVideoMultiplier) {
  struct Case {
    int combo;
    int paid;
  };
  DataMgr& data = DataMgr::Instance();
  // The payout stops at 200 while the score text still shows the full combo, so 350 pays 200 and
  // reads 350.
  for (const Case& c : {Case{0, 0}, Case{57, 57}, Case{350, 200}}) {
    // Starting from zero makes the gold afterwards equal to the payout alone.
    data.userData.gold = 0;
    data.gameResult = GameResult::Fail;  // a lost run pays as well
    Settlement_View* s = mgr->Open<Settlement_View>();
    ASSERT_NE(s, nullptr);
    s->InitMaxScore(c.combo);
    EXPECT_EQ(s->tx_goldReward->Text(), "COINS " + std::to_string(c.paid));
    EXPECT_EQ(s->tx_score->Text(), std::to_string(c.combo));
    EXPECT_EQ(data.userData.gold, c.paid);
    engine::DestroyImmediate(s->GetNode());
  }
  // Three opened so far: multipliers 5, 3, 10; the cursor then wraps after the twentieth.
  EXPECT_EQ(engine::Prefs::GetInt("result_reward_p"), 3);
  // Places the stored cursor on the last step. Opening at 19 offers 7 and stores 20; opening at 20
  // starts over with 5 and stores 1.
  engine::Prefs::SetInt("result_reward_p", 19);
  Settlement_View* twentieth = mgr->Open<Settlement_View>();
  EXPECT_EQ(twentieth->rewardP, 7);
  EXPECT_EQ(engine::Prefs::GetInt("result_reward_p"), 20);
  engine::DestroyImmediate(twentieth->GetNode());
  Settlement_View* next = mgr->Open<Settlement_View>();
  EXPECT_EQ(next->rewardP, 5);
  EXPECT_EQ(engine::Prefs::GetInt("result_reward_p"), 1);
  // The video never pays in this build.
  next->InitMaxScore(10);
  // Read after InitMaxScore has paid its own 10, so a change from here on could come only from the
  // video button.
  const auto gold = data.userData.gold;
  next->btnVideo->onClick.Invoke();
  EXPECT_EQ(data.userData.gold, gold);
  EXPECT_TRUE(next->btnVideo->GetNode().ActiveSelf());
}

TEST_F(GameScreensTest, ReviveOfferShowsThePriceAgainstTheGold) {
  DataMgr& data = DataMgr::Instance();
  // One coin either side of the limit: 299 is short, and exactly 300 is enough.
  for (auto [gold, affordable] : std::vector<std::pair<int, bool>>{{299, false}, {300, true}}) {
    data.userData.gold = gold;
    Revive_View* r = mgr->Open<Revive_View>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tx_gold->Text(), "300");
    EXPECT_EQ(r->tx_gold->Color(), affordable ? glm::vec4(1.f) : glm::vec4(1, 0, 0, 1));
    const glm::vec4 tint = r->btnGold->GetComponent<engine::ui::Image>()->Color();
    // The button's image is see-through when the price is out of reach and opaque otherwise.
    EXPECT_EQ(tint.a < 1.f, !affordable) << gold;
    EXPECT_EQ(r->tx_totalGold->Text(), std::to_string(gold));
    engine::DestroyImmediate(r->GetNode());
  }
}

TEST(LevelStripTest, TheStripCentresTheCurrentLevelAndStopsAtTheEnd) {
  struct Case {
    int m, n, first;
  };
  // The first level shown is M - 2, held between 1 and N - 4. M = 10 gives 8, putting 10 in the
  // middle of 8 to 12; M = 1 would give -1 and is raised to 1; M = 49 would give 47 and is lowered
  // to 46, so that the strip ends at 50.
  for (const Case& c : {Case{1, 50, 1}, Case{3, 50, 1}, Case{10, 50, 8}, Case{49, 50, 46}, Case{51, 50, 46}}) {
    EXPECT_EQ(FirstStripLevel(c.m, c.n), c.first) << "M=" << c.m << " N=" << c.n;
  }
}

}  // namespace
