// The authored level and colour tables, as built into the asset root: they hang together.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "tables/LocalModelManager.h"
#include "tools/tablegen/TableCodec.h"

namespace {

// std::getline returns no piece after a trailing comma and none for an empty text, so
// "10201,10202," gives two pieces and "" gives an empty list. An empty piece in the middle is
// kept.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string piece;
  while (std::getline(ss, piece, ',')) out.push_back(piece);
  return out;
}

// lanes and turns run in parallel, one entry per step: lanes[i] is the lane of cube i and turns[i]
// the letter for the move onto it.
struct Segment {
  int steps = 0;
  std::vector<int> lanes;
  std::string turns;
};

// Segment catalogue by game type name and id.
std::map<std::string, std::map<std::string, Segment>> Catalogue() {
  auto text = engine::Resources::LoadText("tables/segments");
  EXPECT_TRUE(text) << "segment catalogue missing";
  std::map<std::string, std::map<std::string, Segment>> out;
  // A function that returns a value can't use the fatal ASSERT macros, so a missing file is
  // recorded above and an empty map goes back; the callers that assert a non-empty segment list
  // stop there.
  if (!text) return out;
  auto csv = tablegen::ParseCsv(*text);
  EXPECT_FALSE(csv.error);
  EXPECT_EQ(csv.records.at(0).cells.size(), 9u);
  // Record 0 is the header, so data rows start at 1.
  for (std::size_t r = 1; r < csv.records.size(); ++r) {
    const auto& cells = csv.records[r].cells;
    EXPECT_EQ(cells.size(), 9u) << "line " << csv.records[r].line;
    // Skipping the row keeps the fixed indexes below within range; the mismatch is already
    // recorded.
    if (cells.size() != 9) continue;
    Segment s;
    s.steps = std::stoi(cells[2].text);
    EXPECT_EQ(cells[3].text, cells[2].text) << cells[0].text << ": one cube per step";
    std::stringstream lanes(cells[4].text);
    // Reads whitespace-separated integers until one fails to parse, so "0 0 1" gives {0, 0, 1}. A
    // stray word ends the list early, which then shows up as a wrong lane count in
    // CatalogueLayoutsAreConsistent.
    for (int lane; lanes >> lane;) s.lanes.push_back(lane);
    s.turns = cells[5].text;
    // The outer key is the game type name, so one id may appear once under each type. On a repeat,
    // emplace keeps the first row and returns false.
    EXPECT_TRUE(out[cells[1].text].emplace(cells[0].text, s).second) << "duplicate " << cells[0].text;
  }
  return out;
}

// The game's built-in fallback pool for the infinite mode; its segments must exist.
const char* const kInfinitePool[] = {"10201", "10202", "10301", "10302", "10303", "10401", "10402", "10403",
                                     "10404", "10501", "10502", "10503", "10504", "10601", "10602", "10603",
                                     "10604", "10701", "10702", "10801", "10901", "10902", "10903", "11001"};

// Runs each test once per game type; the parameter is the number that the game type provider
// returns.
class Content : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    int type = GetParam();
    // Captures the number by value because the provider is called after SetUp has returned. It has
    // to be in place before a test loads a level table, since the type picks the file at first
    // load.
    LocalModels::SetGameTypeProvider([type] { return type; });
  }
  // Must match the type names in the catalogue's second column, which are the keys of
  // Catalogue()'s outer map.
  std::string TypeName() const { return GetParam() == 0 ? "RedeRuri" : "ZuvoDoza"; }
};

TEST_P(Content, CatalogueLayoutsAreConsistent) {
  auto catalogue = Catalogue();
  // operator[] adds an empty entry for an unknown type, so a missing type ends at the assertion
  // below instead of throwing.
  const auto& segments = catalogue[TypeName()];
  ASSERT_FALSE(segments.empty());
  for (const auto& [id, s] : segments) {
    // Fatal because the next line cuts digits out of the id: "10403" gives "04", so that segment
    // must have 4 steps.
    ASSERT_EQ(id.size(), 5u) << id;
    EXPECT_EQ(std::stoi(id.substr(1, 2)), s.steps) << id << ": second and third digits count the steps";
    // This and the next check are fatal because the loop below indexes lanes and turns with the
    // same i.
    ASSERT_EQ(s.lanes.size(), static_cast<std::size_t>(s.steps)) << id;
    ASSERT_EQ(s.turns.size(), s.lanes.size()) << id;
    EXPECT_EQ(s.lanes.front(), 0) << id;
    for (std::size_t i = 1; i < s.lanes.size(); ++i) {
      // The letter follows from the lane change since the previous cube: lanes 0 0 1 0 need S, R,
      // L for cubes 1 to 3. Cube 0 has no predecessor, so its letter is not compared.
      char expected = s.lanes[i] == s.lanes[i - 1] ? 'S' : (s.lanes[i] > s.lanes[i - 1] ? 'R' : 'L');
      EXPECT_EQ(s.turns[i], expected) << id << " cube " << i;
      EXPECT_LE(std::abs(s.lanes[i]), 1) << id;
      if (GetParam() == 0) {
        EXPECT_EQ(s.lanes[i], 0) << id << ": this type's track runs straight";
      }
    }
  }
  for (const char* id : kInfinitePool) EXPECT_TRUE(segments.count(id)) << id;
}

// Follows the references downwards: level slots name groups, and groups name catalogue segments.
TEST_P(Content, EveryNamedSlotAndSegmentExists) {
  auto catalogue = Catalogue();
  const auto& segments = catalogue[TypeName()];
  // Opened before the manager so that load problems and failed lookups are both captured; the last
  // line of the test requires that nothing was logged.
  engine::log::Capture log;
  LocalModels::LocalModelManager manager;
  const auto& levels = manager.GetLevel_MapModelInstance().GetAllElements();
  auto& groups = manager.GetLevel_MapItemModelInstance();
  const auto& cycle = manager.GetLevel_InfModelInstance().GetAllElements();
  ASSERT_GE(levels.size(), 40u);
  ASSERT_FALSE(cycle.empty());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // LevelsGetHarder relies on this order when it takes index 39 as level 40.
    EXPECT_EQ(levels[i]->ID(), static_cast<int>(i + 1)) << "levels are numbered from 1 in order";
    for (const auto& slot : Split(levels[i]->maps())) EXPECT_NE(groups.GetElementById(std::stoi(slot)), nullptr);
  }
  for (const auto& row : cycle) {
    auto pieces = Split(row->maps());
    ASSERT_FALSE(pieces.empty());
    // Only the first piece of a cycle row is looked up as a group; the other pieces just have to
    // be there.
    EXPECT_NE(groups.GetElementById(std::stoi(pieces.front())), nullptr);
  }
  // GetElementById finds only the later of two rows with the same ID, so a duplicate would hide a
  // row without any load error. insert().second is false on the repeat.
  std::set<int> groupIds, cycleIds;
  for (const auto& row : cycle) EXPECT_TRUE(cycleIds.insert(row->ID()).second) << "duplicate cycle row " << row->ID();
  for (const auto& group : groups.GetAllElements()) {
    EXPECT_TRUE(groupIds.insert(group->ID()).second) << "duplicate group " << group->ID();
    auto ids = Split(group->maps());
    EXPECT_GE(ids.size(), 2u) << "group " << group->ID();
    for (const auto& id : ids) EXPECT_TRUE(segments.count(id)) << "group " << group->ID() << " names " << id;
  }
  // The message is evaluated only when the check fails, and then at least one line exists for
  // front().
  EXPECT_TRUE(log.Lines().empty()) << log.Texts().front();
}

TEST_P(Content, LevelsGetHarder) {
  auto catalogue = Catalogue();
  const auto& segments = catalogue[TypeName()];
  LocalModels::LocalModelManager manager;
  const auto& levels = manager.GetLevel_MapModelInstance().GetAllElements();
  auto& groups = manager.GetLevel_MapItemModelInstance();
  ASSERT_GE(levels.size(), 40u);
  // Expected steps of a level: each slot contributes its group's mean segment length.
  auto steps = [&](const LocalModels::Bean::Level_Map& level) {
    // For example, slots "1,2" whose groups hold segments of 2 and 4 steps and of 3, 3 and 6 steps
    // give 3 + 4 = 7.
    double total = 0;
    for (const auto& slot : Split(level.maps())) {
      const auto* group = groups.GetElementById(std::stoi(slot));
      if (!group) continue;  // reported by EveryNamedSlotAndSegmentExists
      auto ids = Split(group->maps());
      double sum = 0;
      // An unknown segment adds 0 steps but still counts in the divisor.
      for (const auto& id : ids) sum += segments.count(id) ? segments.at(id).steps : 0;
      total += sum / static_cast<double>(ids.size());
    }
    return total;
  };
  // Holds the slot count of the previous level. Equal counts pass; only a drop fails.
  std::size_t slots = 0;
  for (const auto& level : levels) {
    std::size_t count = Split(level->maps()).size();
    EXPECT_GE(count, slots) << "level " << level->ID() << " has fewer slots than the one before";
    slots = count;
  }
  EXPECT_LE(Split(levels.front()->maps()).size(), 5u);
  EXPECT_GE(Split(levels.back()->maps()).size(), 15u);
  EXPECT_LT(steps(*levels.front()), 15.0);
  // Index 39 is level 40, which exists because of the size assertion above.
  EXPECT_GT(steps(*levels[39]), 4 * steps(*levels.front()));
  // Mean segment length per slot grows from the first ten levels to the last ten.
  auto perSlot = [&](std::size_t from, std::size_t to) {
    // Divides all steps by all slots, so longer levels weigh more: 10 steps in 5 slots and 30 in
    // 10 give 40 / 15, about 2.67, not the 2.5 that averaging 2 and 3 would give.
    double s = 0, n = 0;
    for (std::size_t i = from; i < to; ++i) {
      s += steps(*levels[i]);
      n += static_cast<double>(Split(levels[i]->maps()).size());
    }
    return s / n;
  };
  EXPECT_GT(perSlot(levels.size() - 10, levels.size()), 2 * perSlot(0, 10));
}

// The dump must equal the source text exactly, so sources have to be written the way DumpTable
// writes them. A cell "+7" would build, but it dumps as "7" and fails here.
TEST_P(Content, BuiltFilesMatchTheirSources) {
  const char* code = GetParam() == 0 ? "kj" : "kk";
  for (const char* table : {"Map", "MapItem", "Inf"}) {
    std::string name = std::string("Level_") + code + "_" + table;
    auto bytes = engine::Resources::LoadBytes("Pack/ExcelData/" + name);
    auto source = engine::Resources::LoadText("tables/" + name);
    ASSERT_TRUE(bytes && source) << name;
    // Schemas are looked up without the game type code: Level_kj_Map and Level_kk_Map share the
    // schema Level_Map.
    auto dumped = tablegen::DumpTable(*LocalModels::FindSchema(std::string("Level_") + table), *bytes);
    EXPECT_FALSE(dumped.error);
    EXPECT_EQ(dumped.csv, *source) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(GameTypes, Content, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "RedeRuri" : "ZuvoDoza"; });

TEST(SharedContent, ColourBandsAndThemes) {
  engine::log::Capture log;
  LocalModels::LocalModelManager manager;
  const auto& bands = manager.GetMat_MapModelInstance().GetAllElements();
  auto& themes = manager.GetMat_ItemModelInstance();
  ASSERT_FALSE(bands.empty());
  EXPECT_GT(bands.front()->hit(), 0) << "no theme before the first combo band";
  // Thresholds must rise strictly, so two bands can't start at the same hit count.
  for (std::size_t i = 1; i < bands.size(); ++i) EXPECT_GT(bands[i]->hit(), bands[i - 1]->hit());
  for (const auto& band : bands) {
    EXPECT_GE(band->reward(), 1);
    auto ids = Split(band->group());
    EXPECT_FALSE(ids.empty());
    for (const auto& id : ids) EXPECT_NE(themes.GetElementById(std::stoi(id)), nullptr) << "band " << band->ID();
  }
  ASSERT_GE(themes.GetAllElements().size(), 8u);
  std::set<int> bandIds, themeIds;
  for (const auto& band : bands) EXPECT_TRUE(bandIds.insert(band->ID()).second) << "duplicate band " << band->ID();
  for (const auto& theme : themes.GetAllElements()) {
    EXPECT_TRUE(themeIds.insert(theme->ID()).second) << "duplicate theme " << theme->ID();
  }
  std::set<std::string> backgrounds;
  for (const auto& theme : themes.GetAllElements()) {
    const std::string& hex = theme->camera();
    EXPECT_TRUE((hex.size() == 6 || hex.size() == 8) && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
        << hex;
    // Compares the first six digits only: two eight-digit values that differ just in the last two
    // count as the same background.
    backgrounds.insert(hex.substr(0, 6));
    // A list of pointers checks the five strings without copying them.
    for (const std::string* m : {&theme->cube(), &theme->role(), &theme->enemy(), &theme->lastenemy(), &theme->lastcube()}) {
      EXPECT_FALSE(m->empty()) << "theme " << theme->ID();
    }
  }
  EXPECT_EQ(backgrounds.size(), themes.GetAllElements().size()) << "every theme has its own background";
  for (const char* name : {"Mat_Map", "Mat_Item"}) {
    auto bytes = engine::Resources::LoadBytes(std::string("Pack/ExcelData/") + name);
    auto source = engine::Resources::LoadText(std::string("tables/") + name);
    ASSERT_TRUE(bytes && source) << name;
    EXPECT_EQ(tablegen::DumpTable(*LocalModels::FindSchema(name), *bytes).csv, *source);
  }
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
