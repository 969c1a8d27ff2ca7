/*
 * Exercises loading and saving of the player's progress through the preference store. A test
 * writes raw values with Prefs, runs UserData::Init and compares the fields, or saves fields,
 * reopens the store and loads again. Stored values that cannot be used fall back to a start value
 * and leave a log message, which the tests capture. A temporary store must exist before the first
 * Prefs call of a test, and a log capture before the load it observes.
 */
#include "game/UserData.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Prefs;

// Stands for one launch of the game: a new object with nothing carried over in memory, so what it
// holds comes from defaults and the store.
UserData Loaded() {
  UserData data;
  data.Init();
  return data;
}

TEST(UserDataTest, FirstLaunchDefaultsThenSecondLaunchIsNotFirst) {
  sftest::TempPrefs prefs;
  const UserData first = Loaded();
  EXPECT_EQ(first.maxLevel, 1);
  EXPECT_EQ(first.gold, 0);
  EXPECT_EQ(first.tool_run, 3);
  EXPECT_EQ(first.tool_shield, 3);
  EXPECT_TRUE(first.sound);
  EXPECT_TRUE(first.vib);
  EXPECT_EQ(first.inf_maxScore, 0);
  EXPECT_TRUE(first.IsFirstEnterGame);

  // Nothing was saved by hand above, so the second launch can differ only because the first Init
  // wrote the flag itself.
  prefs.Reopen();
  EXPECT_FALSE(Loaded().IsFirstEnterGame);
  // The key's spelling is part of the stored data and must stay as it is. The value reads opposite
  // to the field: 1 is stored once the field is false.
  EXPECT_EQ(Prefs::GetInt("IsFisrtEnterGame"), 1);
}

TEST(UserDataTest, SavedFieldsSurviveAReopenedStore) {
  sftest::TempPrefs prefs;
  UserData data = Loaded();
  // The values differ from the first-launch defaults, so a save that did nothing would be noticed;
  // 0 for tool_run also shows that a used-up stock is not refilled to 3.
  data.maxLevel = 12;
  data.gold = 9'000'000'000LL;  // beyond 32 bits
  data.tool_run = 0;
  data.tool_shield = 7;
  data.inf_maxScore = 321;
  data.SaveLevel();
  data.SaveGold();
  data.SaveTools();
  data.SaveInfMaxScore();
  EXPECT_EQ(Prefs::GetString("Gold"), "9000000000");  // decimal text, not an int

  prefs.Reopen();
  const UserData again = Loaded();
  EXPECT_EQ(again.maxLevel, 12);
  EXPECT_EQ(again.gold, 9'000'000'000LL);
  EXPECT_EQ(again.tool_run, 0);
  EXPECT_EQ(again.tool_shield, 7);
  EXPECT_EQ(again.inf_maxScore, 321);
}

TEST(UserDataTest, SwitchesAreOnOnlyForAStoredOne) {
  sftest::TempPrefs prefs;
  struct Case {
    int stored;
    bool on;
  };
  // 2 and -1 tell a comparison with 1 from a plain non-zero test, which would switch both on.
  for (const Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    Prefs::SetInt("Sound", c.stored);
    Prefs::SetInt("Vib", c.stored);
    const UserData data = Loaded();
    EXPECT_EQ(data.sound, c.on) << c.stored;
    EXPECT_EQ(data.vib, c.on) << c.stored;
  }
}

// Whitespace around the number is allowed, and so is one sign directly before the digits. Anything
// left over rejects the whole text: "12abc" gives no value, not 12. The pair ending in 807 and 808
// sits on either side of the 64-bit limit.
TEST(UserDataTest, GoldTextParsing) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"1500", 1500},
      {" 42\n", 42},
      {"-7", -7},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},  // beyond 64 bits
      {"", std::nullopt},
      {"12abc", std::nullopt},
      {"1.5", std::nullopt},
      {"+3", 3},
      {"\v+12\f", 12},
      {"+-3", std::nullopt},
      {"-+3", std::nullopt},
      {"++3", std::nullopt},
      {"+", std::nullopt},
      {"- 3", std::nullopt},
      {"lots", std::nullopt},
  };
  // The printed quotes make a case that differs only in whitespace readable in a failure message.
  for (const Case& c : cases) EXPECT_EQ(UserData::ParseGold(c.text), c.value) << '"' << c.text << '"';
}

TEST(UserDataTest, UnparsableGoldIsLoggedAndKeptAsideBeforeAnySave) {
  sftest::TempPrefs prefs;
  Prefs::SetString("Gold", "12x4");
  // Must exist before the load, since the message is written during Init.
  engine::log::Capture log;
  UserData data = Loaded();
  EXPECT_EQ(data.gold, 0);
  EXPECT_TRUE(log.Has(engine::log::Level::Error,
                      "UserData: stored Gold \"12x4\" is not a whole number; gold starts at 0, the stored "
                      "text is kept under \"Gold_unparsed\""))
      << testing::PrintToString(log.Texts());
  // The next gold save replaces "Gold"; the original text is still there to recover.
  data.gold = 10;
  data.SaveGold();
  prefs.Reopen();
  EXPECT_EQ(Prefs::GetString("Gold_unparsed"), "12x4");
  EXPECT_EQ(Loaded().gold, 10);
}

// A value held under "Gold" as a number instead of text is still honoured if it is whole: 750
// loads with a warning.
TEST(UserDataTest, GoldStoredAsANumberIsNotLost) {
  sftest::TempPrefs prefs;
  Prefs::SetInt("Gold", 750);
  engine::log::Capture log;
  EXPECT_EQ(Loaded().gold, 750);
  EXPECT_TRUE(log.Has(engine::log::Level::Warning, "UserData: Gold was stored as a number, not as text"));

  // Replaces the integer by a float. 12.5 is no whole amount, so gold starts at 0 and the value is
  // set aside as text with six decimals.
  Prefs::SetFloat("Gold", 12.5f);
  EXPECT_EQ(Loaded().gold, 0);
  EXPECT_EQ(Prefs::GetString("Gold_unparsed"), "12.500000");
}

TEST(UserDataTest, NegativeStoredGoldStartsAtZero) {
  sftest::TempPrefs prefs;
  Prefs::SetString("Gold", "-40");
  engine::log::Capture log;
  EXPECT_EQ(Loaded().gold, 0);
  // A negative amount parses correctly, so it is reported as a warning, unlike text that cannot be
  // parsed, which is an error.
  EXPECT_EQ(log.Count(engine::log::Level::Warning), 1u);
}

TEST(UserDataTest, NegativeStoredToolStocksStartAtZero) {
  sftest::TempPrefs prefs;
  Prefs::SetInt("Tool_run", -2);
  Prefs::SetInt("Tool_shield", 4);
  engine::log::Capture log;
  UserData data = Loaded();
  EXPECT_EQ(data.tool_run, 0);
  EXPECT_EQ(data.tool_shield, 4);
  // Comparing the complete list also proves that the valid shield stock of 4 logs nothing.
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"UserData: stored Tool_run -2 is below 0; the stock starts at 0"});
}

TEST(UserDataTest, StoredMaxLevelBelowOneStartsAtLevelOne) {
  struct Case {
    int stored;
    int level;
    std::vector<std::string> log;
  };
  // Only the lower bound is corrected: 0 and -5 both become 1 with a message, while 1 is the
  // smallest value taken silently.
  const Case cases[] = {
      {0, 1, {"UserData: stored MaxLevel 0 is below 1; play starts at level 1"}},
      {-5, 1, {"UserData: stored MaxLevel -5 is below 1; play starts at level 1"}},
      {1, 1, {}},
      {12, 12, {}},
      {400, 400, {}},  // past the last table level play goes on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // A new store for each case keeps one stored level from reaching the next.
    sftest::TempPrefs prefs;
    Prefs::SetInt("MaxLevel", c.stored);
    engine::log::Capture log;
    EXPECT_EQ(Loaded().maxLevel, c.level);
    EXPECT_EQ(log.Texts(), c.log);
  }
}

// No padding and no fixed width. Saved paces are found again by this exact text, so changing the
// format would orphan them.
TEST(UserDataTest, PassSpeedKeyCarriesTheLevelInDecimal) {
  EXPECT_EQ(PrefKeys::PassSpeed(7), "PassSpeed_7");
  EXPECT_EQ(PrefKeys::PassSpeed(120), "PassSpeed_120");
}

}  // namespace
