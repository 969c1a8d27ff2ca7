/*
 * Checks how the token settings are read from a JSON asset in a temporary root. One test loads a
 * file with a good and a bad member; the other shows that a missing or malformed asset leaves the
 * current values alone. Those values are shared through Current, so a test sets or loads the ones
 * it relies on.
 */
#include "game/Defines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "tests/support/TempDir.h"

namespace {

class AdjustDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Resources::SetRoots({dir.Path()});
    // An ofstream does not create folders, so without this Write would silently produce no file.
    std::filesystem::create_directories(dir / "Config");
  }
  void Write(const std::string& text) { std::ofstream(dir / "Config" / "AdjustData.json") << text; }

  sftest::TempDir dir;
  engine::log::Capture log;
};

TEST_F(AdjustDataTest, TokensComeFromTheSettingsAssetAndBadMembersAreNamed) {
  Write(R"({"banner_show": "abc123", "video_tap": 5})");
  EXPECT_TRUE(Defines::AdjustData::Load());
  EXPECT_EQ(Defines::AdjustData::Current().banner_show, "abc123");
  // A member of the wrong type is logged and left empty, but does not make the load fail.
  EXPECT_EQ(Defines::AdjustData::Current().video_tap, "");
  EXPECT_TRUE(log.Has(engine::log::Level::Error, "AdjustData Config/AdjustData: video_tap is not text"));
}

TEST_F(AdjustDataTest, AMissingOrMalformedAssetChangesNothing) {
  Defines::AdjustData::Current().banner_show = "keep01";
  // Nothing has been written yet, so this is the missing case; the array below is valid JSON of
  // the wrong shape.
  EXPECT_FALSE(Defines::AdjustData::Load());
  EXPECT_TRUE(log.Has(engine::log::Level::Error, "AdjustData Config/AdjustData not found"));
  Write("[1, 2]");
  EXPECT_FALSE(Defines::AdjustData::Load());
  EXPECT_TRUE(log.Has(engine::log::Level::Error, "AdjustData Config/AdjustData is not a JSON object"));
  EXPECT_EQ(Defines::AdjustData::Current().banner_show, "keep01");
}

}  // namespace
