/*
 * Checks how the player and level models and the text table loader treat what is stored. The model
 * tests work on temporary preferences, write through a model or LocalStorageManager, and compare
 * the exact JSON text or the values read back. A parameterised suite feeds stored level records,
 * whole and broken, to the loader. The table tests write files below a temporary resource root and
 * load them by name.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/store/Prefs.h"
#include "framework/Manager/LoaderManager.h"
#include "framework/Manager/LocalStorageManager.h"
#include "framework/Manager/ModelManager.h"
#include "framework/Manager/Table/ITable.h"
#include "framework/Model/LevelModel.h"
#include "framework/Model/PlayerModel.h"
#include "tests/support/TempDir.h"

namespace {

using Orvex::Manager::LocalStorageManager;
using Orvex::Manager::ModelManager;
using Orvex::Model::LevelModel;
using Orvex::Model::PlayerModel;

class ModelTest : public ::testing::Test {
 protected:
  sftest::TempPrefs prefs;
};

TEST_F(ModelTest, FreshDeviceGivesDefaults) {
  ModelManager::Init();
  EXPECT_EQ(ModelManager::PlayerM().Money(), 0);
  const LevelModel& level = ModelManager::LevelM();
  EXPECT_EQ(level.CurId(), 0);
  EXPECT_EQ(level.ChapterId(), 0);
  EXPECT_EQ(level.LevelId(), 0);
  EXPECT_EQ(level.LevelMoney(), 10);
  EXPECT_EQ(level.InitLevelMoney(), 10);
}

// The text is checked before Reopen, so the write has to come from SetMoney itself and not from a
// later save. A second model then reads the value, as the first still holds 25 in memory.
TEST_F(ModelTest, SettingMoneyWritesTheCompactRecordAtOnceAndItSurvivesARestart) {
  PlayerModel player;
  player.Init();
  player.SetMoney(25);
  EXPECT_EQ(engine::Prefs::GetString("PlayerModel"), R"({"Money":25})");
  prefs.Reopen();
  PlayerModel restarted;
  restarted.Init();
  EXPECT_EQ(restarted.Money(), 25);
}

// Values below zero are raised to 0, so -3 gives 0, while 37 is kept as given. Neither the setter
// nor the reset may create a stored record.
TEST_F(ModelTest, LevelMoneyIsNeverNegativeAndResetsToTen) {
  LevelModel level;
  level.Init();
  level.SetLevelMoney(-3);
  EXPECT_EQ(level.LevelMoney(), 0);
  level.SetLevelMoney(37);
  EXPECT_EQ(level.LevelMoney(), 37);
  level.ResetLevel();
  EXPECT_EQ(level.LevelMoney(), 10);
  EXPECT_FALSE(engine::Prefs::HasKey("LevelModel")) << "level money is not part of the record";
}

// The comparison is of raw text, so a changed member order or added white space fails here even if
// the record still loads.
TEST_F(ModelTest, LevelRecordIsWrittenInFieldOrder) {
  LocalStorageManager::Save("LevelModel", LevelModel::SaveData{3, 1, 2}, false);
  EXPECT_EQ(engine::Prefs::GetString("LevelModel"), R"({"CurId":3,"ChapterId":1,"LevelId":2})");
  LevelModel level;
  level.Init();
  EXPECT_EQ(level.CurId(), 3);
  EXPECT_EQ(level.ChapterId(), 1);
  EXPECT_EQ(level.LevelId(), 2);
  level.Save();
  EXPECT_EQ(engine::Prefs::GetString("LevelModel"), R"({"CurId":3,"ChapterId":1,"LevelId":2})");
}

struct StoredCase {
  const char* stored;
  LevelModel::SaveData expected;
  bool logsError;
  // GoogleTest finds this by argument lookup and shows the stored text as the parameter in its
  // output.
  friend void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.stored; }
};

class StoredLevelRecord : public ModelTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredLevelRecord, ReadsPresentMembersAndKeepsDefaultsForTheRest) {
  const StoredCase& c = GetParam();
  // The raw text bypasses Save, which makes it possible to store records that no model would
  // write.
  engine::Prefs::SetString("LevelModel", c.stored);
  engine::log::Capture log;
  const auto data = LocalStorageManager::Load<LevelModel::SaveData>("LevelModel");
  EXPECT_EQ(data.CurId, c.expected.CurId);
  EXPECT_EQ(data.ChapterId, c.expected.ChapterId);
  EXPECT_EQ(data.LevelId, c.expected.LevelId);
  EXPECT_EQ(log.Count(engine::log::Level::Error), c.logsError ? 1u : 0u);
  EXPECT_EQ(engine::Prefs::GetString("LevelModel"), c.stored) << "loading never rewrites what is stored";
}

// Absent members stay 0 and unknown ones such as Extra are skipped, both without an error. Cut-off
// JSON, an array in place of an object and text where a number belongs log one error and give the
// defaults.
INSTANTIATE_TEST_SUITE_P(
    Records, StoredLevelRecord,
    ::testing::Values(StoredCase{"", {0, 0, 0}, false},
                      StoredCase{R"({"LevelId":4})", {0, 0, 4}, false},
                      StoredCase{R"({"ChapterId":2,"Extra":"x","CurId":9})", {9, 2, 0}, false},
                      StoredCase{"{}", {0, 0, 0}, false},
                      StoredCase{R"({"CurId":)", {0, 0, 0}, true},
                      StoredCase{"[1,2,3]", {0, 0, 0}, true},
                      StoredCase{R"({"CurId":"seven"})", {0, 0, 0}, true}));

class TableText : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before Write runs, because an ofstream does not create directories.
    std::filesystem::create_directories(dir / "Table");
    engine::Resources::SetRoots({dir.Path()});
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a test loads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / ("Table/" + name)) << text; }

  struct Table : Orvex::Manager::Table::ITable {
    void Load() override {}
  } table;
  sftest::TempDir dir;
};

// Four signs in a row are two separators with an empty piece between them, hence four pieces from
// "a##b####c". Text without a separator comes back as one piece.
TEST_F(TableText, SplitsAtEveryDoubleNumberSign) {
  Write("split.txt", "a##b####c");
  EXPECT_EQ(table.LoadTxt("split"), (std::vector<std::string>{"a", "b", "", "c"}));
  Write("plain.txt", "whole");
  EXPECT_EQ(table.LoadTxt("plain"), (std::vector<std::string>{"whole"}));
}

// The result is an empty optional, not an empty list, and two errors are logged: one with the path
// below the root and one with the bare table name.
TEST_F(TableText, MissingTableIsReportedAsNone) {
  engine::log::Capture log;
  EXPECT_EQ(table.LoadTxt("nothing"), std::nullopt);
  EXPECT_TRUE(log.Has(engine::log::Level::Error, "Error:load error:Table/nothing")) << "the loader's own line";
  EXPECT_TRUE(log.Has(engine::log::Level::Error, "Error:load table error:nothing"));
}

}  // namespace
