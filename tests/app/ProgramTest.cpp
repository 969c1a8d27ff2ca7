// Runs the real program: bad flags and a game that cannot start end with one clear line and
// a non-zero exit; a headless run leaves the player's store as the game left it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <bit>
#include <cstdint>
#include <functional>
#include <variant>
#include <string>
#include <vector>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/store/Prefs.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

using sftest::ProgramLines;
using sftest::ProgramRun;
using sftest::RunProgram;

// One row of the table: arguments, the expected exit code (2 for a refused flag, 1 for a game that
// cannot start) and the expected line. The line is compared with what ProgramLines keeps, so log
// lines without the "stepfight: " start do not count against it.
struct BadRun {
  std::vector<std::string> args;
  int code;
  std::string line;  // the whole of stderr, one line
};

TEST(Program, BadFlagsAndAGameThatCannotStartSayWhyInOneLine) {
  sftest::TempDir dir;
  const std::string prefs = (dir / "prefs.db").string();
  const std::string empty = (dir / "empty").string();
  // This folder exists but holds nothing, so it gets past the "no asset root" message of the
  // missing folder and reaches the one about level tables.
  std::filesystem::create_directories(empty);
  // Tables but no layouts.
  const std::string tablesOnly = (dir / "tables-only").string();
  // The recursive copy makes the last folder of its target at most, not the parents, so the path
  // is made first. Since Pack then exists, the contents land directly in it.
  std::filesystem::create_directories(tablesOnly + "/Pack");
  std::filesystem::copy(std::string(SF_BUILD_ASSETS) + "/Pack", tablesOnly + "/Pack",
                        std::filesystem::copy_options::recursive);

  // 1e39 and 1e-60 are valid doubles beyond the reach of a float (its largest is about 3.4e38, and
  // 1e-60 becomes zero). Both must be reported as out of range, not as something that is no
  // number.
  const BadRun cases[] = {
      {{"--dt", "nan"}, 2, "stepfight: --dt: \"nan\" is not a number (accepted: 0.0001 to 1)"},
      {{"--dt", "1e39"}, 2, "stepfight: --dt: \"1e39\" is out of range (accepted: 0.0001 to 1)"},
      {{"--dt", "1e-60"}, 2, "stepfight: --dt: \"1e-60\" is out of range (accepted: 0.0001 to 1)"},
      {{"--dt=abc"}, 2, "stepfight: --dt: \"abc\" is not a number (accepted: 0.0001 to 1)"},
      {{"--frames", "0x10"}, 2,
       "stepfight: --frames: \"0x10\" is not a whole decimal number (accepted: 1 to 10000000)"},
      {{"--frames", "0"}, 2, "stepfight: --frames: \"0\" is out of range (accepted: 1 to 10000000)"},
      {{"--size", "99999x960"}, 2,
       "stepfight: --size: expected WxH, e.g. 540x960 (accepted: each side 1 to 16384)"},
      {{"--size", "nanxinf"}, 2, "stepfight: --size: expected WxH, e.g. 540x960 (accepted: each side 1 to 16384)"},
      {{"--nope"}, 2, "stepfight: The following argument was not expected: --nope"},
      {{"--assets", (dir / "missing").string(), "--prefs", prefs}, 1,
       "stepfight: cannot start: no asset root (looked in " + (dir / "missing").string() +
           "; set --assets or SF_ASSETS)"},
      {{"--assets", empty, "--prefs", prefs}, 1,
       "stepfight: cannot start: no level tables under the asset roots " + empty +
           " (Pack/ExcelData/*.bytes are made by building the sf_table_files target)"},
  };
  // The runs share one folder: RunProgram truncates out.txt and err.txt at each start, so no run
  // sees the output of the one before.
  for (const BadRun& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = RunProgram(c.args, dir);
    EXPECT_EQ(run.code, c.code) << run.out << run.err;
    // Comparing whole vectors fails on a missing line and on a second one as well as on different
    // words.
    EXPECT_EQ(ProgramLines(run), std::vector<std::string>{c.line}) << run.err;
  }
  // With the tables in place the start gets past the level table check and stops at the next thing
  // it needs, the root layout.
  const ProgramRun noLayout = RunProgram({"--assets", tablesOnly, "--prefs", prefs, "--frames", "2"}, dir);
  EXPECT_EQ(noLayout.code, 1);
  EXPECT_EQ(ProgramLines(noLayout),
            std::vector<std::string>{"stepfight: cannot start: the root layout Prefabs/UI/UIRoot does not load: "
                                     "not found under the asset roots " + tablesOnly})
      << noLayout.err;
}

// Plays twice on the same store, so the second run opens what the first left behind, and then
// looks for keys that a run counter would have written.
TEST(Program, HeadlessRunWritesNoBookkeepingOfItsOwn) {
  sftest::TempDir dir;
  const std::string prefs = (dir / "prefs.db").string();
  for (int run = 0; run < 2; ++run) {
    const ProgramRun r = RunProgram({"--prefs", prefs, "--frames", "20"}, dir);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // Both streams are searched together, so this holds whichever of them carries the closing
    // message.
    EXPECT_NE((r.out + r.err).find("demo done: 20 frames"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("[error]"), std::string::npos) << r.out << r.err;
  }
  // Opened only after both child processes have ended, so the test reads their final state and
  // does not share the file with a running program.
  engine::PrefStore store(prefs);
  for (const char* key : {"demo_runs", "runs", "frames"}) EXPECT_FALSE(store.HasKey(key)) << key;
}

// Broken content in an asset layer in front of the real assets: every mode that plays the
// content stops before it starts, with one line naming the file, the row or node and field,
// and what is wrong.
struct BrokenContent {
  const char* name;
  // The same relative path serves twice: to find the real file under the asset roots and to place
  // the broken one in the layer.
  std::string file;                            // below the layer
  // Gets an empty string if neither real root has the file. Cases that build their content from
  // nothing ignore the argument.
  std::function<std::string(std::string)> make;  // the real file's bytes -> the broken ones
  std::string line;                            // after "stepfight: cannot start: "; may end in "..."
};

// Reads in binary so that table bytes arrive unchanged; a file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A table file of `rows`, each cell an int, a float or a string column.
using Cell = std::variant<int, float, std::string>;
// Writes a 4-byte row count, then for each row two zero bytes and its cells with no type or column
// marks, so the cells must follow the column order of the table imitated. {{1, "999", 16}} takes 4
// + 2 + 4 + 5 + 4 = 19 bytes.
std::string Table(const std::vector<std::vector<Cell>>& rows) {
  // Emits the highest of the wanted bytes first: bigEndian(5, 2) gives 00 05. Bits above the
  // wanted bytes are dropped, so a string cell may hold at most 65533 characters.
  auto bigEndian = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  std::string out = bigEndian(static_cast<std::uint32_t>(rows.size()), 4);
  for (const auto& row : rows) {
    out += bigEndian(0, 2);  // the row length field, which readers do not use
    for (const Cell& cell : row) {
      // The type of the literal picks the encoding: 2 is written as an integer, 2.5f as its IEEE
      // bits 40 20 00 00. A string's length field counts its own two bytes, so "999" is stored
      // with length 5.
      if (const int* i = std::get_if<int>(&cell)) out += bigEndian(static_cast<std::uint32_t>(*i), 4);
      else if (const float* f = std::get_if<float>(&cell)) out += bigEndian(std::bit_cast<std::uint32_t>(*f), 4);
      else out += bigEndian(static_cast<std::uint32_t>(std::get<std::string>(cell).size() + 2), 2) + std::get<std::string>(cell);
    }
  }
  return out;
}

// One material set: ID 1 with these block material and background colour.
std::string MaterialSet(const std::string& cube, const std::string& camera) {
  // Only cube and camera vary; the other names stay fixed, so the message a case expects depends
  // on the one cell it spoils.
  return Table({{1, cube, std::string("role_base"), std::string("enemy_base"), camera, std::string("enemy_base"),
                 std::string("cube_base")}});
}

// Runs each of the 14 cases in each of the 4 modes, 56 program starts in all, so a new case adds
// four more.
TEST(Program, BrokenContentStopsEveryModeWithOneLine) {
  sftest::TempDir dir;
  const std::string layer = (dir / "layer").string();
  // Roots are separated by colons and the layer comes first, so its one file hides the real one
  // while everything else still comes from the real assets. Messages that quote the roots need
  // this exact string.
  const std::string real = std::string(SF_BUILD_ASSETS) + ":" + SF_SOURCE_ASSETS;
  const std::string roots = layer + ":" + real;
  // Wraps the leaf from the inside out, adding an object and an array each time. nested(200) has
  // 201 nodes but only 401 open brackets, below the 512 levels of the "deep text" case, so it
  // tests the depth of nodes, not of text.
  auto nested = [](int levels) {
    std::string node = "{\"name\": \"Leaf\"}";
    for (int i = 0; i < levels; ++i) node = "{\"name\": \"N\", \"children\": [" + node + "]}";
    return node;
  };
  // Cutting a table to 50 bytes leaves its row count as it was, so the reader runs out of data
  // inside a row it was promised; here that is row 2.
  const BrokenContent cases[] = {
      {"truncated", "Pack/ExcelData/Level_kj_Map.bytes", [](std::string b) { return b.substr(0, 50); },
       "Pack/ExcelData/Level_kj_Map.bytes: row 2 of ..."},
      {"flipped", "Pack/ExcelData/Level_kj_Map.bytes",
       [](std::string b) {
         // Inverts 40 bytes spread evenly after the 4-byte row count, which stays intact. For 404
         // bytes the offsets are 4, 14, 24 up to 394. The table needs at least 44 bytes: in a
         // shorter one offsets repeat, and a second flip restores the byte.
         for (std::size_t i = 0; i < 40; ++i) b[4 + i * (b.size() - 4) / 40] ^= '\xFF';
         return b;
       },
       "Pack/ExcelData/Level_kj_Map.bytes: ..."},
      {"empty table", "Pack/ExcelData/Mat_Item.bytes", [](std::string) { return std::string(); },
       "Pack/ExcelData/Mat_Item.bytes: empty file"},
      {"missing material", "Pack/ExcelData/Mat_Item.bytes", [](std::string) { return MaterialSet("no_such_cube", "697CFF"); },
       "Pack/ExcelData/Mat_Item.bytes: row 1 (ID 1), column cube: material Materials/no_such_cube is not found "
       "under the asset roots " + roots},
      {"bad colour", "Pack/ExcelData/Mat_Item.bytes", [](std::string) { return MaterialSet("cube_base", "12345G"); },
       "Pack/ExcelData/Mat_Item.bytes: row 1 (ID 1), column camera: \"12345G\" is not six or eight hexadecimal digits"},
      {"hit scores out of order", "Pack/ExcelData/Mat_Map.bytes",
       [](std::string) {
         // The scores fall from 10 to 5, and the message blames the second row, the one that
         // breaks the order.
         return Table({{1, 10, std::string("1"), 2, 2.5f}, {2, 5, std::string("1"), 2, 2.5f}});
       },
       "Pack/ExcelData/Mat_Map.bytes: row 2 (ID 2), column hit: 5 is below the row before (10); steps go up by hit score"},
      {"slot not in its table", "Pack/ExcelData/Level_kj_Map.bytes",
       [](std::string) { return Table({{1, std::string("999"), 16}}); },
       "Pack/ExcelData/Level_kj_Map.bytes: row 1 (ID 1), column maps: slot 999 is not in Level_kj_MapItem"},
      {"level numbers", "Pack/ExcelData/Level_kk_Map.bytes",
       [](std::string) { return Table({{2, std::string("201"), 16}}); },
       "Pack/ExcelData/Level_kk_Map.bytes: row 1 (ID 2), column ID: levels are numbered 1 to 1"},
      {"unknown component type", "UI_View/Revive_View.json",
       [](std::string) { return std::string(R"({"name": "Revive_View", "components": [{"type": "NoSuchPanel"}]})"); },
       "UI_View/Revive_View.json: Revive_View: components[0]: unknown component type \"NoSuchPanel\""},
      {"wrong value type", "UI_View/Prop_View.json",
       [](std::string) { return std::string(R"({"name": "Prop_View", "position": "here"})"); },
       "UI_View/Prop_View.json: Prop_View: position: expected [x, y, z]"},
      {"missing sound", "UI_View/Settings_View.json",
       [](std::string) {
         return std::string(R"({"name": "Settings_View", "components": [{"type": "SoundItem", "soundName": "Nope"}]})");
       },
       "UI_View/Settings_View.json: Settings_View: SoundItem.soundName: sound Sound/Nope is not found under the "
       "asset roots " + roots},
      {"missing scene", "Scenes/Level.json", [](std::string) { return std::string(R"({"nodes": [{"prefab": "Gone"}]})"); },
       "Scenes/Level.json: Gone: prefab \"Gone\" not found"},
      {"deep text", "UI_View/Game_View.json",
       [](std::string) { return std::string(100000, '[') + std::string(100000, ']'); },
       "UI_View/Game_View.json: nested deeper than 512 levels"},
      {"deep nodes", "Player/SkinLabel.json", [&](std::string) { return nested(200); },
       "Player/SkinLabel.json: ..."},
  };
  // Each mode has a limit on frames, runs or seconds, so a run that did start would also come to
  // an end.
  const std::vector<std::vector<std::string>> modes = {
      {"--frames", "5"},  // the window, were there a display
      {"--headless", "--runs", "1"},
      {"sim", "--runs", "1"},
      {"ragdoll", "--seconds", "1"},
  };
  const std::string prefs = (dir / "prefs.db").string();
  for (const BrokenContent& c : cases) {
    // Clears the file of the previous case, which could otherwise be the one reported.
    std::filesystem::remove_all(layer);
    std::string original;
    // Searches in the same order as the roots string, so the file that gets broken is the one the
    // program would have loaded.
    for (const std::string& root : {std::string(SF_BUILD_ASSETS), std::string(SF_SOURCE_ASSETS)}) {
      if (original.empty() && std::filesystem::exists(root + "/" + c.file)) original = ReadAll(root + "/" + c.file);
    }
    std::filesystem::create_directories(std::filesystem::path(layer + "/" + c.file).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the program starts.
    std::ofstream(layer + "/" + c.file, std::ios::binary) << c.make(original);
    for (std::vector<std::string> args : modes) {
      SCOPED_TRACE(std::string(c.name) + ": " + ::testing::PrintToString(args));
      // Goes in front because sim and ragdoll are mode words: the store option has to stand before
      // them. args is a copy, so the modes table stays unchanged for the next case.
      args.insert(args.begin(), {"--prefs", prefs});
      // Without --headless the game would open its window on this display: the check comes first.
      const ProgramRun run = RunProgram(args, dir, {{"SF_ASSETS", roots}, {"DISPLAY", ":nowhere"}});
      EXPECT_EQ(run.code, 1) << run.err;
      EXPECT_EQ(run.out, "") << "no mode started";
      // The whole of stderr is the one line.
      const std::string prefix = "stepfight: cannot start: ";
      // The first newline has to be the last character, which rules out a second line or a log
      // line.
      ASSERT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      const std::string line = run.err.substr(0, run.err.size() - 1);
      if (c.line.ends_with("...")) {
        EXPECT_TRUE(line.starts_with(prefix + c.line.substr(0, c.line.size() - 3))) << line;
        // c.line still counts its three dots, so at least four characters must follow the fixed
        // part.
        EXPECT_GT(line.size(), prefix.size() + c.line.size()) << "says what is wrong: " << line;
      } else {
        EXPECT_EQ(line, prefix + c.line);
      }
    }
  }
}

// Without a place for the player's store the game does not start (no folder shared by every
// user, such as one under /tmp); the simulator keeps no store and runs.
TEST(Program, NoPlaceForThePreferenceStoreIsOneLine) {
  sftest::TempDir dir;
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> args;
    int code;
    std::string line;  // the whole of stderr; "" for a run that goes ahead
  };
  const std::string choose = " (set SF_PREFS or --prefs to choose the store's file)";
  // The second row leaves HOME as inherited and still expects the complaint about XDG_DATA_HOME: a
  // bad value there is reported, not passed over in favour of HOME.
  const Case cases[] = {
      {{{"HOME", ""}, {"XDG_DATA_HOME", ""}}, {"--headless", "--runs", "1"}, 1,
       "stepfight: cannot start: the preference store has no place: neither HOME nor XDG_DATA_HOME is set" + choose},
      {{{"XDG_DATA_HOME", "data"}}, {"--frames", "2"}, 1,
       "stepfight: cannot start: the preference store has no place: XDG_DATA_HOME \"data\" is not an absolute path" +
           choose},
      {{{"HOME", "home"}, {"XDG_DATA_HOME", ""}}, {"--headless", "--runs", "1"}, 1,
       "stepfight: cannot start: the preference store has no place: HOME \"home\" is not an absolute path" + choose},
      {{{"HOME", ""}, {"XDG_DATA_HOME", ""}}, {"sim", "--runs", "1"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto env = c.env;
    // Unsets SF_PREFS, since a value inherited from the tester's environment would give the store
    // a place and the expected failures would not occur.
    env.emplace_back("SF_PREFS", "");
    const ProgramRun run = RunProgram(c.args, dir, env);
    EXPECT_EQ(run.code, c.code) << run.err;
    // For the simulator only the exit code is checked; its output may hold anything.
    if (c.line.empty()) continue;
    EXPECT_EQ(run.err, c.line + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// Standard output carries the program's JSON lines and nothing else (log lines go to stderr).
TEST(Program, HeadlessRunsWriteOnlyJsonLinesToStandardOutput) {
  sftest::TempDir dir;
  const ProgramRun run = RunProgram({"--headless", "--runs", "2", "--prefs", (dir / "prefs.db").string()}, dir);
  ASSERT_EQ(run.code, 0) << run.err;
  int runs = 0;
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    // Also keeps the loop finite: npos + 1 wraps to 0, which would start the scan again from the
    // top.
    ASSERT_NE(end, std::string::npos) << "unterminated last line";
    const std::string line = run.out.substr(start, end - start);
    // With exceptions turned off, bad text gives a discarded value, which is no object, so the
    // next check fails and shows the line.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(j.is_object()) << line;
    // Adds 1 for a run line; the default "" covers objects that have no event.
    runs += j.value("event", "") == "run";
    start = end + 1;
  }
  EXPECT_EQ(runs, 2) << run.out;
}

}  // namespace

namespace {

TEST(Program, StatsEndAHeadlessRunWithItsFrameFiguresAsAJsonLine) {
  struct Case {
    std::vector<std::string> args;
    // A lower bound, because the length of a played run depends on the game.
    int minFrames;
    const char* before;  // the event of the line before the figures ("" = none)
  };
  const Case cases[] = {
      {{"--headless", "--runs", "1", "--stats"}, 60, "run"},
      {{"--headless", "--frames", "30", "--stats"}, 30, ""},  // the engine demo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    // A fresh folder for each case, so neither starts from the other's store.
    sftest::TempDir dir;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--prefs", (dir / "prefs.db").string()});
    const ProgramRun r = RunProgram(args, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    // Every line of stdout is JSON; the figures are the last.
    std::vector<nlohmann::json> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(nlohmann::json::parse(r.out.substr(start, end - start), nullptr, false));
      ASSERT_FALSE(lines.back().is_discarded()) << r.out.substr(start, end - start);
    }
    ASSERT_FALSE(lines.empty());
    const nlohmann::json& stats = lines.back();
    EXPECT_EQ(stats["event"], "stats");
    EXPECT_EQ(stats["mode"], "headless");
    EXPECT_GE(stats["frames"].get<int>(), c.minFrames);
    EXPECT_GT(stats["fps"].get<double>(), 0.0);
    for (const char* q : {"p50", "p90", "p99", "max"}) EXPECT_TRUE(stats["frameMs"].contains(q)) << q;
    EXPECT_LE(stats["frameMs"]["p50"].get<double>(), stats["frameMs"]["p99"].get<double>());
    EXPECT_EQ(stats["drawCallsPerFrame"].get<double>(), 0.0);
    EXPECT_GT(stats["firstFrameSeconds"].get<double>(), 0.0);
    // Tests the first character, so "" means no line is expected before the figures. The size
    // check must come first, as size() - 2 would wrap around with a single line.
    if (*c.before) {
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[lines.size() - 2]["event"], c.before);
    } else {
      // The figures must be the demo's only standard output, so its closing text may not appear
      // there.
      EXPECT_EQ(lines.size(), 1u) << r.out;
    }
  }
}

}  // namespace
