/*
 * Checks the configuration of the two game types, from parsing the asset to choosing the active
 * one. GameCfg turns JSON text into a record for each type, and MapConfig::UpdateByGameCfg copies
 * the chosen type and its data into the shared current state. An unknown type number passes the
 * parser, and the update then leaves the data as it was. The fixture resets that shared state
 * around each of its tests, while the parser tests work on returned values.
 */
#include "game/MapConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Sprite.h"
#include "tests/support/TempDir.h"

namespace {

// Every field but the folder is the same for both types, so the folder name alone tells which
// record was picked.
GameTypeData Data(const std::string& folder) {
  GameTypeData d;
  d.LeftIconSrc = "L";
  d.RightIconSrc = "R";
  d.MapFoldName = folder;
  d.MapDisInteral = 1.f;
  d.InitMapCount = 2;
  d.NewPlayerLeftBtnText = "left";
  d.NewPlayerRightBtnText = "right";
  return d;
}

class MapConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }
  // Runs before and after a test because Current is shared: neither an earlier test's data nor
  // this one's may leak.
  static void Restore() {
    MapConfig::Current().GameTypeCur = GameType::RedeRuri;
    MapConfig::Current().GameTypeDataCur.reset();
  }
  // Takes a plain number so that values outside the enum can be tried too.
  GameCfg Cfg(int type) {
    GameCfg cfg;
    cfg.gameType = static_cast<GameType>(type);
    cfg.RedeRuriData = Data("A");
    cfg.ZuvoDozaData = Data("B");
    return cfg;
  }
};

TEST_F(MapConfigTest, UpdateByGameCfgPicksTheTypeAndItsData) {
  MapConfig::UpdateByGameCfg(Cfg(1));
  EXPECT_EQ(MapConfig::Current().GameTypeCur, GameType::ZuvoDoza);
  EXPECT_EQ(MapConfig::Current().GameTypeDataCur->MapFoldName, "B");
  MapConfig::UpdateByGameCfg(Cfg(0));
  EXPECT_EQ(MapConfig::Current().GameTypeCur, GameType::RedeRuri);
  EXPECT_EQ(MapConfig::Current().GameTypeDataCur->MapFoldName, "A");
}

TEST_F(MapConfigTest, AnUnknownTypeChangesTheTypeOnly) {
  MapConfig::UpdateByGameCfg(Cfg(1));
  MapConfig::UpdateByGameCfg(Cfg(5));
  EXPECT_EQ(static_cast<int>(MapConfig::Current().GameTypeCur), 5);
  // The data still comes from the earlier call with type 1, so type and data no longer belong
  // together after an unknown type.
  EXPECT_EQ(MapConfig::Current().GameTypeDataCur->MapFoldName, "B");
  Restore();
  MapConfig::UpdateByGameCfg(Cfg(-1));
  // After the reset there is no earlier data to keep, so it stays unset and must be tested before
  // use.
  EXPECT_FALSE(MapConfig::Current().GameTypeDataCur.has_value());
}

TEST(GameCfgTest, TheShippedAssetHasUsableDataForBothTypes) {
  const auto cfg = GameCfg::Load();
  ASSERT_NE(cfg, nullptr);
  for (const GameTypeData* d : {&cfg->RedeRuriData, &cfg->ZuvoDozaData}) {
    // The button pictures are sprites below "Art/".
    for (const std::string* icon : {&d->LeftIconSrc, &d->RightIconSrc}) {
      EXPECT_NE(engine::Resources::Load<engine::Sprite>("Art/" + *icon), nullptr) << *icon;
    }
    EXPECT_GT(d->MapDisInteral, 0.f);
    EXPECT_GE(d->InitMapCount, 1);
    EXPECT_FALSE(d->NewPlayerLeftBtnText.empty());
    EXPECT_FALSE(d->NewPlayerRightBtnText.empty());
  }
  EXPECT_NE(cfg->RedeRuriData.MapFoldName, cfg->ZuvoDozaData.MapFoldName);
}

TEST(GameCfgTest, ParsesNamesOrNumbersAndRejectsDataTheGameCannotRunWith) {
  const std::string data =
      R"({"LeftIconSrc":"l","RightIconSrc":"r","MapFoldName":"Map/X","MapDisInteral":2,"InitMapCount":3,)"
      R"("NewPlayerLeftBtnText":"a","NewPlayerRightBtnText":"b"})";
  // The type is pasted in raw, so a number goes in as it is and a name has to bring its own
  // quotes.
  const auto cfgText = [&](const std::string& type, const std::string& zuvo) {
    return R"({"gameType":)" + type + R"(,"RedeRuriData":)" + data + R"(,"ZuvoDozaData":)" + zuvo + "}";
  };
  struct Case {
    std::string text;
    bool ok;
    const char* errorPart;
  };
  std::string noGap = data;
  // 17 is the length of "MapDisInteral":2 with its quotes, so just the value changes from 2 to 0;
  // the 16 below fits "InitMapCount":3 in the same way.
  noGap.replace(noGap.find("\"MapDisInteral\":2"), 17, "\"MapDisInteral\":0");
  std::string noCount = data;
  noCount.replace(noCount.find("\"InitMapCount\":3"), 16, "\"InitMapCount\":0");
  const Case cases[] = {
      {cfgText("1", data), true, ""},
      {cfgText("\"ZuvoDoza\"", data), true, ""},
      {cfgText("7", data), true, ""},  // kept; UpdateByGameCfg then keeps the data as it was
      {cfgText("\"Other\"", data), false, "Other"},
      {cfgText("1", noGap), false, "ZuvoDozaData: MapDisInteral"},
      {cfgText("1", noCount), false, "ZuvoDozaData: InitMapCount"},
      {cfgText("1", "{}"), false, "ZuvoDozaData"},
      {"{", false, "x.json: "},
      // A bad record of the type that is not active is logged; the asset still serves.
      {cfgText("0", noGap), true, ""},
      {cfgText("\"RedeRuri\"", "{}"), true, ""},
      {cfgText("7", noCount), true, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    engine::log::Capture log;
    const auto cfg = GameCfg::Parse(c.text, "x.json", &error);
    EXPECT_EQ(cfg.has_value(), c.ok) << c.text;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    // True where parsing succeeds although the ZuvoDoza record differs from the good one, as in
    // the last three rows. These must log one error; the other rows log none, since a rejection is
    // reported through error.
    const bool badOther = c.ok && c.text.find(R"("ZuvoDozaData":)" + data) == std::string::npos;
    EXPECT_EQ(log.Count(engine::log::Level::Error), badOther ? 1u : 0u) << testing::PrintToString(log.Texts());
    if (badOther) {
      EXPECT_TRUE(log.Contains("GameCfg x.json: ZuvoDozaData: ")) << testing::PrintToString(log.Texts());
      // The bad record is left at its defaults as a whole, so no half-read values remain, and the
      // good record is still read.
      EXPECT_EQ(cfg->ZuvoDozaData, GameTypeData{});
      EXPECT_EQ(cfg->RedeRuriData.MapFoldName, "Map/X");
    }
  }
  // The error argument is left out here, so a caller that does not need the text may omit it.
  const auto cfg = GameCfg::Parse(cfgText("\"ZuvoDoza\"", data), "x.json");
  EXPECT_EQ(cfg->gameType, GameType::ZuvoDoza);
  EXPECT_EQ(cfg->ZuvoDozaData.MapFoldName, "Map/X");
  EXPECT_EQ(cfg->ZuvoDozaData.InitMapCount, 3);
}

TEST(GameCfgTest, AMissingOrBadAssetIsLoggedAndNone) {
  engine::log::Capture log;
  EXPECT_EQ(GameCfg::Load("Config/NoSuchCfg"), nullptr);
  EXPECT_TRUE(log.Has(engine::log::Level::Error, "GameCfg Config/NoSuchCfg not found"));

  sftest::TempDir dir;
  std::filesystem::create_directories(dir / "Config");
  // Names type 0, RedeRuri, but brings no record for it. The active type's data is required, so
  // the load fails.
  std::ofstream(dir / "Config" / "GameCfg.json") << R"({"gameType": 0})";
  const auto roots = engine::Resources::Roots();
  engine::Resources::SetRoots({dir.Path()});
  log.Clear();
  EXPECT_EQ(GameCfg::Load(), nullptr);
  // The roots are shared by the program and are restored right after the load, before the checks.
  engine::Resources::SetRoots(roots);
  EXPECT_TRUE(log.Contains("Config/GameCfg.json: ")) << testing::PrintToString(log.Texts());
  EXPECT_TRUE(log.Contains("RedeRuriData")) << testing::PrintToString(log.Texts());
}

}  // namespace
