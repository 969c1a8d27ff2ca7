/*
 * Checks the player's saved values, the state of a run and the level tables held by DataMgr. Most
 * tests use a DataMgr of their own over a temporary preference store and read a change back
 * through a second one after reopening the store. Gold changes are also watched through EventMgr.
 * The table tests compare the loaded counts with the rows of the source files for both game types.
 * MapConfig, EventMgr and SceneManager are reached through static calls, so the tests set, restore
 * or use up what they touch there.
 */
#include "game/DataMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/store/Prefs.h"
#include "game/EventMgr.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Prefs;

class DataMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.Init();
    EventMgr::Add(EventNames::ChangeGold, onGold);
  }

  sftest::TempPrefs prefs;
  DataMgr data;
  std::vector<std::int64_t> goldEvents;
  // The cast matches the exact type, so gold events have to carry std::int64_t; another integer
  // type would throw.
  MyDelegate onGold{[this](const std::any& v) { goldEvents.push_back(std::any_cast<std::int64_t>(v)); }};
};

TEST_F(DataMgrTest, ChangeGoldClampsAtZeroSavesAndRaisesTheNewTotal) {
  struct Case {
    std::int64_t start, change, expected;
  };
  // The last two rows are the limits: max - 1 + 10 would overflow and stops at max, and 5 plus the
  // smallest value ends at 0.
  const Case cases[] = {
      {300, -500, 0},
      {300, -300, 0},
      {300, 200, 500},
      {0, 0, 0},
      {std::numeric_limits<std::int64_t>::max() - 1, 10, std::numeric_limits<std::int64_t>::max()},
      {5, std::numeric_limits<std::int64_t>::min(), 0},
  };
  for (const Case& c : cases) {
    goldEvents.clear();
    data.userData.gold = c.start;
    data.ChangeGold(c.change);
    EXPECT_EQ(data.userData.gold, c.expected) << c.start << " + " << c.change;
    // Exactly one event per call, carrying the total and not the change. The row with a change of
    // 0 still raises one.
    EXPECT_EQ(goldEvents, std::vector<std::int64_t>{c.expected}) << c.start << " + " << c.change;
    EXPECT_EQ(Prefs::GetString("Gold"), std::to_string(c.expected));
  }
}

TEST_F(DataMgrTest, ToolStocksClampAtZeroAndBothAreSaved) {
  data.ChangeTool_run(-5);
  data.ChangeTool_shield(2);
  EXPECT_EQ(data.userData.tool_run, 0);
  // The stock starts at 3, so adding 2 gives 5, while taking 5 from the other stock stops at 0 and
  // does not go negative.
  EXPECT_EQ(data.userData.tool_shield, 5);
  // Reopening makes the second DataMgr read what was stored, not what the first still holds in
  // memory.
  prefs.Reopen();
  DataMgr again;
  again.Init();
  EXPECT_EQ(again.userData.tool_run, 0);
  EXPECT_EQ(again.userData.tool_shield, 5);
}

TEST_F(DataMgrTest, ChargesGrowOnlyWhileEquippedAndStopAtOne) {
  data.AddTool_run(0.04f);
  data.AddTool_shield(0.05f);
  // Neither tool is equipped yet, so both charges are dropped and not saved up for later.
  EXPECT_EQ(data.sumOfToolRunRate, 0.f);
  EXPECT_EQ(data.sumOfToolShieldRate, 0.f);

  data.tool_run = true;
  // 0.98 + 0.04 would be 1.02; the charge stops at exactly 1.
  data.sumOfToolRunRate = 0.98f;
  data.AddTool_run(0.04f);
  EXPECT_EQ(data.sumOfToolRunRate, 1.0f);
  data.ResetTool_run();
  EXPECT_EQ(data.sumOfToolRunRate, 0.f);
}

TEST_F(DataMgrTest, CrossedChargeStepsFillTheFlashRunIn25AndTheShieldIn20) {
  data.tool_run = data.tool_shield = true;
  int runFull = 0, shieldFull = 0;
  for (int step = 1; step <= 30; ++step) {
    // Per scored step, as the game screen does.
    data.AddTool_run(MapConfig::linkCount_tool_shield);
    data.AddTool_shield(MapConfig::linkCount_tool_run);
    // The zero test keeps the first full step; the charge stays at 1 afterwards and would
    // otherwise overwrite it up to step 30.
    if (runFull == 0 && data.sumOfToolRunRate >= 1.f) runFull = step;
    if (shieldFull == 0 && data.sumOfToolShieldRate >= 1.f) shieldFull = step;
  }
  EXPECT_EQ(runFull, 25);
  EXPECT_EQ(shieldFull, 20);
}

TEST_F(DataMgrTest, InitGameResetsTheRunState) {
  // Every field is first moved off its reset value, so a field that InitGame forgets is noticed.
  data.tool_run = data.tool_shield = true;
  data.sumOfToolRunRate = 0.5f;
  data.sumOfToolShieldRate = 1.f;
  data.infIndex = 4;
  data.InitGame();
  EXPECT_FALSE(data.tool_run);
  EXPECT_FALSE(data.tool_shield);
  EXPECT_EQ(data.sumOfToolRunRate, 0.f);
  EXPECT_EQ(data.sumOfToolShieldRate, 0.f);
  EXPECT_EQ(data.infIndex, 0);
  EXPECT_EQ(data.gameResult, GameResult::Start);
}

TEST_F(DataMgrTest, UpgradeLevelAdvancesAndPersists) {
  data.totalLevelCount = 30;
  data.userData.maxLevel = 29;
  EXPECT_TRUE(data.HasNextLevel());
  data.UpgradeLevel();
  EXPECT_EQ(data.userData.maxLevel, 30);
  EXPECT_FALSE(data.HasNextLevel());
  prefs.Reopen();
  DataMgr again;
  again.Init();
  EXPECT_EQ(again.userData.maxLevel, 30);
}

TEST_F(DataMgrTest, SceneChangesChooseMenuOrRun) {
  struct Case {
    void (DataMgr::*op)();
    bool showMenu;
  };
  for (const Case c : {Case{&DataMgr::NextLevel, false}, Case{&DataMgr::RestartGame, false},
                       Case{&DataMgr::GoHome, true}}) {
    // Preset to the opposite of what is expected, so the check passes only if the operation itself
    // wrote the flag.
    data.isShowMainView = !c.showMenu;
    (data.*c.op)();
    EXPECT_EQ(data.isShowMainView, c.showMenu);
    // Carry out the requested load on a scratch scene (this program cannot build "Level": the
    // attempt is logged by name).
    EXPECT_TRUE(engine::SceneManager::LoadPending());
    engine::Scene scene;
    engine::log::Capture log;
    static_cast<void>(engine::SceneManager::ApplyPending(scene));
    // The request is used up even though the load fails, so the next round starts with none
    // pending.
    EXPECT_FALSE(engine::SceneManager::LoadPending());
    EXPECT_TRUE(log.Contains("\"Level\"")) << testing::PrintToString(log.Texts());
  }
}

}  // namespace

namespace {

// Data rows of a table's source file below the asset roots.
int SourceRows(const std::string& table) {
  const auto text = engine::Resources::LoadText("tables/" + table);
  EXPECT_TRUE(text.has_value()) << table;
  int lines = 0;
  // A missing table skips the loop, and the function then returns -1, which matches no real row
  // count.
  for (std::size_t at = 0; text && at < text->size();) {
    // Without a final newline, find returns npos and the text's end is taken instead. Blank lines
    // are not counted: "h\na\n\nb" has three filled lines and gives 2 rows.
    const std::size_t end = std::min(text->find('\n', at), text->size());
    if (end > at) ++lines;
    at = end + 1;
  }
  return lines - 1;  // the header
}

class DataMgrTablesTest : public ::testing::TestWithParam<GameType> {
 protected:
  // The game type is shared by the whole program, so it is put back for the tests that follow.
  void TearDown() override { MapConfig::Current().GameTypeCur = GameType::RedeRuri; }
  sftest::TempPrefs prefs;
};

TEST_P(DataMgrTablesTest, TablesFollowTheGameTypeSetBeforeCreation) {
  const std::string kind = GetParam() == GameType::RedeRuri ? "kj" : "kk";
  MapConfig::Current().GameTypeCur = GetParam();
  DataMgr data;
  data.Init();
  // Switched to the other type after loading, so a table that is read late under the current type
  // would give the wrong rows below.
  MapConfig::Current().GameTypeCur = GetParam() == GameType::RedeRuri ? GameType::ZuvoDoza : GameType::RedeRuri;

  EXPECT_EQ(data.totalLevelCount, SourceRows("Level_" + kind + "_Map"));
  EXPECT_EQ(data.totalInfCount, SourceRows("Level_" + kind + "_Inf"));
  // Asked for after the switch above: every level table was read under the type at creation.
  EXPECT_EQ(static_cast<int>(data.localDataMgr->GetLevel_MapItemModelInstance().GetAllElements().size()),
            SourceRows("Level_" + kind + "_MapItem"));

  const auto& mats = data.localDataMgr->GetMat_MapModelInstance().GetAllElements();
  ASSERT_EQ(data.allMats.size(), mats.size());
  ASSERT_FALSE(mats.empty());
  // Compares addresses, not contents: allMats points at the very rows the table model owns, in
  // table order, so those pointers are good only while the model lives.
  for (std::size_t i = 0; i < mats.size(); ++i) EXPECT_EQ(data.allMats[i], mats[i].get()) << i;

  // The last table level has no next one; play goes on past it.
  data.userData.maxLevel = data.totalLevelCount - 1;
  EXPECT_TRUE(data.HasNextLevel());
  data.UpgradeLevel();
  EXPECT_FALSE(data.HasNextLevel());
}

INSTANTIATE_TEST_SUITE_P(BothTypes, DataMgrTablesTest, ::testing::Values(GameType::RedeRuri, GameType::ZuvoDoza));

TEST(DataMgrInstanceTest, IsOneStateCreatedOnFirstUse) {
  // Has to stand before the first Instance call, which reads the saved values from the store.
  sftest::TempPrefs prefs;
  DataMgr& first = DataMgr::Instance();
  EXPECT_EQ(&first, &DataMgr::Instance());
  // These are first-use values, so they hold only if nothing earlier in the process has changed
  // the shared instance.
  EXPECT_TRUE(first.isShowMainView);
  EXPECT_EQ(first.gameResult, GameResult::Idle);
  EXPECT_EQ(first.userData.maxLevel, 1);
  EXPECT_GT(first.totalLevelCount, 0);
}

}  // namespace
