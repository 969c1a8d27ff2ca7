// The theme set a player chooses in the settings file is content the window loads: a broken
// file in it stops the game with one line, as broken base content does before any mode starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Resources.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempDir.h"

TEST(ThemeContent, ABrokenFileInTheChosenThemeSetStopsTheWindowWithOneLine) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests run on their own X server";
  sftest::TempDir dir;
  const std::filesystem::path layer = dir / "layer";
  std::string roots = layer.string();
  for (const auto& root : engine::Resources::Roots()) roots += ":" + root.string();
  const std::filesystem::path table = layer / "Themes/colour-safe/Pack/ExcelData/Mat_Item.bytes";
  std::filesystem::create_directories(table.parent_path());
  std::ofstream(table, std::ios::binary).flush();  // empty
  const std::string prefs = (dir / "store" / "prefs.db").string();
  std::filesystem::create_directories(dir / "store");

  struct Case {
    const char* settings;  // settings.json beside the store
    int code;
    std::string line;
  };
  const Case cases[] = {
      {R"({})", 0, ""},  // the game's own look does not load the theme set
      {R"({"theme": "colour-safe"})", 1,
       "stepfight: cannot start: theme set \"colour-safe\": Pack/ExcelData/Mat_Item.bytes: empty file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    std::ofstream(dir / "store" / "settings.json") << c.settings;
    const sftest::ProgramRun run =
        sftest::RunProgram({"--prefs", prefs, "--frames", "2"}, dir, {{"SF_ASSETS", roots}});
    EXPECT_EQ(run.code, c.code) << run.err;
    if (c.code != 0) EXPECT_EQ(sftest::ProgramLines(run), std::vector<std::string>{c.line}) << run.err;
  }
}
