// The tool shop: cells by level, free stock, buying with working gold, the start commit.
#include <gtest/gtest.h>

#include "engine/store/Prefs.h"
#include "screens/Prop_View.h"
#include "tests/screens/ScreenFixture.h"

namespace {

class PropViewTest : public ScreenFixture {
 protected:
  // Fills the record before opening, as the shop takes its level, gold and stocks from it. With
  // seenBefore false the preference is left unset, which brings up the first-visit hint.
  Prop_View* OpenShop(int level, std::int64_t gold, int runs, int shields, bool seenBefore = true) {
    DataMgr& data = DataMgr::Instance();
    data.userData.maxLevel = level;
    data.userData.gold = gold;
    data.userData.tool_run = runs;
    data.userData.tool_shield = shields;
    if (seenBefore) engine::Prefs::SetInt("NewUser_Tools", 1);
    Prop_View* shop = mgr->Open<Prop_View>();
    EXPECT_NE(shop, nullptr);
    return shop;
  }
  static float X(ToolItem& cell) { return cell.GetComponent<engine::ui::RectTransform>()->AnchoredPosition().x; }
};

TEST_F(PropViewTest, CellsShowByLevel) {
  struct Case {
    int level;
    bool runShown;
    float shieldX;
  };
  // Levels 9 and 10 bracket the unlocking of the run tool. While it is locked the shield stands
  // alone at x = 0; once both show, the shield moves left to -145 to make room.
  for (const Case& c : {Case{6, false, 0.f}, Case{9, false, 0.f}, Case{10, true, -145.f}, Case{30, true, -145.f}}) {
    SCOPED_TRACE(c.level);
    Prop_View* shop = OpenShop(c.level, 0, 3, 3);
    ASSERT_NE(shop->tool_run.Get(), nullptr);
    ASSERT_NE(shop->tool_shield.Get(), nullptr);
    EXPECT_EQ(shop->tool_run->GetNode().ActiveSelf(), c.runShown);
    EXPECT_EQ(shop->tool_run->ImgLock->ActiveSelf(), !c.runShown);
    EXPECT_TRUE(shop->tool_shield->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(X(*shop->tool_shield), c.shieldX);
    EXPECT_EQ(shop->tool_shield->tx_gold->Text(), "150");
    EXPECT_EQ(shop->tool_run->tx_gold->Text(), "300");
    EXPECT_FALSE(shop->ToolItemShield->Enabled());  // the template gave way to the live cell
    // Removed at once, so the next level gets a newly built shop.
    engine::DestroyImmediate(shop->GetNode());
  }
}

TEST_F(PropViewTest, AStockedShieldIsFreeAndStartingTakesOneFromStock) {
  Prop_View* shop = OpenShop(6, 500, 3, 3);
  bool completed = false;
  // The callback is expected to have run by the time the start click returns.
  shop->Init([&] { completed = true; });
  EXPECT_EQ(shop->tool_shield->textNum->Text(), "x3");
  EXPECT_FALSE(shop->tool_shield->ObjGoldLabel->ActiveSelf());
  Click(shop->tool_shield->btn.Get());
  EXPECT_TRUE(shop->tool_shield->IsUse);
  EXPECT_TRUE(shop->tool_shield->go_sign->ActiveSelf());
  // A shield from stock costs nothing, so the working gold stays at 500.
  EXPECT_EQ(shop->CurGold(), 500);
  Click(shop->BtnStart.Get());
  DataMgr& data = DataMgr::Instance();
  EXPECT_TRUE(completed);
  EXPECT_TRUE(data.tool_shield);
  EXPECT_FALSE(data.tool_run);
  // Starting takes one of the three from stock, in the record and in the stored preference alike.
  EXPECT_EQ(data.userData.tool_shield, 2);
  EXPECT_EQ(engine::Prefs::GetInt("Tool_shield"), 2);
  EXPECT_EQ(data.userData.gold, 500);
  EXPECT_TRUE(shop->IsClosed());
}

TEST_F(PropViewTest, BuyingWithWorkingGold) {
  struct Case {
    const char* what;
    std::int64_t gold;
    bool selected;
    std::int64_t left;
    bool tip;
    glm::vec4 priceColor;
  };
  const glm::vec4 red{0.75f, 0, 0, 1}, black{0, 0, 0, 1};  // the red that reads on the white tag
  // The price turns black only when gold exceeds it: at exactly 150 the purchase succeeds although
  // the price is red. With 100 the cell stays unselected, the gold is untouched and the tip
  // appears.
  for (const Case& c : {Case{"exactly the price", 150, true, 0, false, red},
                        Case{"short of gold", 100, false, 100, true, red},
                        Case{"more than the price", 151, true, 1, false, black}}) {
    SCOPED_TRACE(c.what);
    Prop_View* shop = OpenShop(6, c.gold, 0, 0);
    ToolItem& cell = *shop->tool_shield;
    EXPECT_TRUE(cell.ObjGoldLabel->ActiveSelf());
    EXPECT_EQ(cell.tx_gold->Color(), c.priceColor);
    Click(cell.btn.Get());
    EXPECT_EQ(cell.IsUse, c.selected);
    EXPECT_EQ(shop->CurGold(), c.left);
    EXPECT_EQ(shop->tx_totalGold->Text(), std::to_string(c.left));
    EXPECT_EQ(shop->tips->ActiveSelf(), c.tip);
    if (c.tip) {
      // The tip hides without a tap, within these 46 frames.
      Seconds(0.75f);
      EXPECT_FALSE(shop->tips->ActiveSelf());
    }
    if (c.selected) {  // unselecting gives the gold back
      // A second tap undoes the purchase, so with 151 the gold goes to 1 and back to 151.
      Click(cell.btn.Get());
      EXPECT_FALSE(cell.IsUse);
      EXPECT_EQ(shop->CurGold(), c.gold);
    }
    engine::DestroyImmediate(shop->GetNode());
  }
}

TEST_F(PropViewTest, BuyingBothToolsPaysAtStartAndLeavesStocksEmpty) {
  // Exactly both prices, 150 + 300. The run is bought with the 300 left after the shield, so the
  // second purchase must be checked against the reduced working gold.
  Prop_View* shop = OpenShop(10, 450, 0, 0);
  Click(shop->tool_shield->btn.Get());
  Click(shop->tool_run->btn.Get());
  EXPECT_EQ(shop->CurGold(), 0);
  DataMgr& data = DataMgr::Instance();
  // Purchases reduce the shop's working gold alone; the record keeps 450 until the start button
  // commits the result.
  EXPECT_EQ(data.userData.gold, 450);  // nothing committed yet
  Click(shop->BtnStart.Get());
  EXPECT_EQ(data.userData.gold, 0);
  // Gold is stored as text, unlike the stocks, so it has to be read as a string.
  EXPECT_EQ(engine::Prefs::GetString("Gold"), "0");
  EXPECT_TRUE(data.tool_run);
  EXPECT_TRUE(data.tool_shield);
  // Bought tools go straight into the run that is starting and never show up as stock.
  EXPECT_EQ(data.userData.tool_run, 0);
  EXPECT_EQ(data.userData.tool_shield, 0);
}

TEST_F(PropViewTest, TheFirstVisitHintHoldsTheStartButtonUntilACellIsTapped) {
  Prop_View* shop = OpenShop(6, 0, 3, 3, /*seenBefore=*/false);
  EXPECT_TRUE(shop->newUser->ActiveSelf());
  // The visit is marked as soon as the shop opens, before any tap.
  EXPECT_EQ(engine::Prefs::GetInt("NewUser_Tools"), 1);
  // While the hint is up this click does nothing; tapping a cell takes the hint down and frees the
  // button.
  Click(shop->BtnStart.Get());
  EXPECT_FALSE(shop->IsClosed());
  Click(shop->tool_shield->btn.Get());
  EXPECT_FALSE(shop->newUser->ActiveSelf());
  Click(shop->BtnStart.Get());
  EXPECT_TRUE(shop->IsClosed());

  // The mark stored by the first opening keeps the hint away here.
  Prop_View* again = mgr->Open<Prop_View>();
  EXPECT_FALSE(again->newUser->ActiveSelf());
}

}  // namespace
