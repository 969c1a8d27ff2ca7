/*
 * Checks the small helpers that the framework leans on: log output, string joining and file name
 * extraction, constant names, and the touch wrapper. The first three are called directly and
 * judged by their results. The touch tests feed raw touches to the engine's Input and start a
 * frame before reading ExtendInput. Input and the Enabled flag are static state, so the order of
 * feeding, starting the frame and reading matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "framework/Const/AdDef.h"
#include "framework/Const/SoundDef.h"
#include "framework/Const/TagName.h"
#include "framework/Extends/ExtendInput.h"
#include "framework/Extends/LoggerOut.h"
#include "framework/Tools/StringTool.h"

namespace {

using engine::Input;
using engine::TouchPhase;
using Orvex::Extends::ExtendInput;
using Orvex::Extends::LoggerOut;
using Orvex::Tools::StringTool;

TEST(LoggerOutTest, ErrorIsPrefixedInfoIsNotAssertOnlyReturns) {
  engine::log::Capture log;
  LoggerOut::Error("x");
  LoggerOut::Info("y");
  EXPECT_FALSE(LoggerOut::Assert(false, "z"));
  EXPECT_TRUE(LoggerOut::Assert(true, "z"));
  const auto lines = log.Lines();
  // Four calls give two lines: Assert hands back its condition and writes nothing, even when it is
  // false.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, engine::log::Level::Error);
  EXPECT_EQ(lines[0].text, "Error:x");
  EXPECT_EQ(lines[1].level, engine::log::Level::Info);
  EXPECT_EQ(lines[1].text, "y");
}

TEST(StringToolTest, CombineJoinsWithoutMixingCalls) {
  const std::string a = StringTool::Combine("Sound/", "Win");
  const std::string b = StringTool::Combine("Table/", "x");
  // Checked after the second call, so a buffer shared between calls would show up here as
  // "Table/x".
  EXPECT_EQ(a, "Sound/Win");
  EXPECT_EQ(b, "Table/x");
  EXPECT_EQ(StringTool::Combine(std::string(150, 'a'), "b").size(), 151u) << "grows past its initial capacity";
}

TEST(StringToolTest, GetFileNameTakesTheLastComponentWithoutExtension) {
  // Both slash kinds separate components, and only the last dot starts the extension, so
  // "archive.tar.gz" keeps "archive.tar". A path ending in a slash has an empty last component and
  // gives an empty name.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Prefabs/UI/levelMain.prefab", "levelMain"}, {"levelMain", "levelMain"}, {"a/b/archive.tar.gz", "archive.tar"},
      {"dir\\file.txt", "file"}, {"dir/", ""}, {"", ""}};
  for (const auto& [path, name] : cases) EXPECT_EQ(StringTool::GetFileName(path), name) << path;
}

TEST(ConstTest, ValuesAreTheirNames) {
  using namespace Orvex::Const;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {AdDef::AD_REWARD_SUCCESS, "AD_REWARD_SUCCESS"}, {AdDef::AD_REWARD_FAILED, "AD_REWARD_FAILED"},
      {SoundDef::Fail, "Fail"}, {SoundDef::HitPolice, "HitPolice"}, {SoundDef::MoneyPlus, "MoneyPlus"},
      {SoundDef::MoneyWinGet, "MoneyWinGet"}, {SoundDef::PopUp, "PopUp"}, {SoundDef::Win, "Win"},
      {SoundDef::ChangeHero, "ChangeHero"}, {TagName::Player, "Player"}, {TagName::Wall, "Wall"},
      {TagName::Money, "Money"}, {TagName::SavePoint, "SavePoint"}};
  // The constants are compared as text, so a changed value fails even where the code using it
  // still compiles.
  for (const auto& [value, name] : cases) EXPECT_EQ(value, name);
}

class ExtendInputTest : public ::testing::Test {
 protected:
  // Fed touches become visible to the queries when a frame begins, so each feed is followed by
  // this.
  static void Frame() { Input::BeginFrame(); }
};

TEST_F(ExtendInputTest, FollowsTheFirstTouchFromBeginToEnd) {
  EXPECT_FALSE(ExtendInput::isPressBegin());
  EXPECT_FALSE(ExtendInput::IsPress());
  EXPECT_EQ(ExtendInput::GetPressPos(), glm::vec3(0.f));
  EXPECT_EQ(ExtendInput::GetMovePos(), glm::vec2(0.f));

  Input::FeedTouch(0, TouchPhase::Began, {10, 20});
  Frame();
  EXPECT_TRUE(ExtendInput::isPressBegin());
  EXPECT_FALSE(ExtendInput::IsPress()) << "not in the frame the touch begins";
  EXPECT_EQ(ExtendInput::GetPressPos(), glm::vec3(10, 20, 0));

  Input::FeedTouch(0, TouchPhase::Moved, {13, 24});
  Frame();
  EXPECT_FALSE(ExtendInput::isPressBegin());
  EXPECT_TRUE(ExtendInput::IsPress());
  // Movement is the step since the previous position: (13, 24) - (10, 20) = (3, 4).
  EXPECT_EQ(ExtendInput::GetMovePos(), glm::vec2(3, 4));

  Input::FeedTouch(0, TouchPhase::Ended, {13, 24});
  Frame();
  EXPECT_TRUE(ExtendInput::IsPress()) << "true in the frame it ends";
}

TEST_F(ExtendInputTest, DisabledHidesPressesButNotMovement) {
  Input::FeedTouch(0, TouchPhase::Began, {10, 20});
  Frame();
  // Enabled returns a reference to the flag. It is cleared after the frame began, so the press
  // just fed is hidden at once, without waiting for another frame.
  ExtendInput::Enabled() = false;
  EXPECT_FALSE(ExtendInput::isPressBegin());
  EXPECT_EQ(ExtendInput::GetPressPos(), glm::vec3(0.f));
  Input::FeedTouch(0, TouchPhase::Moved, {15, 20});
  Frame();
  EXPECT_FALSE(ExtendInput::IsPress());
  EXPECT_EQ(ExtendInput::GetPressPos(), glm::vec3(0.f));
  EXPECT_EQ(ExtendInput::GetMovePos(), glm::vec2(5, 0)) << "movement ignores Enabled";
}

}  // namespace
