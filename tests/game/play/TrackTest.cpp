// Level assembly and colour themes of DataMgr, on the shipped tables and on small tables
// written for the case.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/DataMgr.h"
#include "game/play/MapItem.h"
#include "tables/Schema.h"
#include "tests/game/play/PlayWorld.h"
#include "tests/support/TempDir.h"
#include "tools/tablegen/TableCodec.h"

namespace {

using playtest::PlayWorld;

// Keeps empty pieces: "5,99,6" gives three strings, "5,,6" also gives three with an empty one in
// the middle, and an empty text gives one empty string.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// Puts tables built from the given CSV texts in front of the shipped ones while alive, and
// reloads the game state from them.
class TableOverride {
 public:
  // Builds each table into a temporary root, places that root first and reloads. Tables that are
  // not overridden are still found in the saved roots behind it. Create it after the PlayWorld,
  // whose constructor would otherwise choose the type and load over it.
  TableOverride(GameType type, const std::vector<std::pair<std::string, std::string>>& tables) {
    saved_ = engine::Resources::Roots();
    for (const auto& [name, csv] : tables) {
      // The part before the @ names the schema and the part after it the file:
      // "Level_Map@Level_kj_Map" builds a Level_Map table into Level_kj_Map.bytes. A name without
      // @ serves as both.
      const std::string table = name.substr(0, name.find('@'));
      const std::string file = name.substr(name.find('@') + 1);
      auto built = tablegen::BuildTable(*LocalModels::FindSchema(table), csv);
      EXPECT_FALSE(built.error.has_value()) << name;
      dir_.Write("Pack/ExcelData/" + file + ".bytes", std::string(built.bytes.begin(), built.bytes.end()));
    }
    std::vector<std::filesystem::path> roots{dir_.Path()};
    roots.insert(roots.end(), saved_.begin(), saved_.end());
    engine::Resources::SetRoots(roots);
    // The type is set before Init, which loads the tables that belong to it.
    MapConfig::Current().GameTypeCur = type;
    DataMgr::Instance().Init();
  }
  // The roots go back before the reload, so the tables come from the shipped files again. The
  // temporary directory is a member and is removed only after this body has run.
  ~TableOverride() {
    engine::Resources::SetRoots(saved_);
    DataMgr::Instance().Init();
  }

 private:
  sftest::TempDir dir_;
  std::vector<std::filesystem::path> saved_;
};

TEST(DataMgrTrack, LevelPastTheTableDrawsOneMemberOfEachGroupOfRowOne) {
  PlayWorld w(GameType::RedeRuri);
  DataMgr& data = DataMgr::Instance();
  const auto* row1 = data.localDataMgr->GetLevel_MapModelInstance().GetElementById(1);
  ASSERT_NE(row1, nullptr);
  const auto groups = Split(row1->maps());
  // Level 1 itself, the first level past the table and one far beyond must all follow row 1.
  for (int lvl : {1, data.totalLevelCount + 1, 9999}) {
    const auto track = data.GetMaps(lvl);
    ASSERT_EQ(track.size(), groups.size()) << lvl;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const auto* g = data.localDataMgr->GetLevel_MapItemModelInstance().GetElementById(std::stoi(groups[i]));
      const auto members = Split(g->maps());
      // The member is drawn at random, so the test asks only that each slot holds some member of
      // its own group, in the order of the row.
      EXPECT_NE(std::find(members.begin(), members.end(), track[i]), members.end()) << lvl << " slot " << i;
    }
  }
}

TEST(DataMgrTrack, GroupsWithoutRowsOrMembersAddNothing) {
  PlayWorld w(GameType::RedeRuri);
  // Group 99 has no row and is left out. Group 5 has one member and group 6 gives one of its two,
  // so three groups make a track of two. The second entry is random and is not compared.
  TableOverride t(GameType::RedeRuri, {{"Level_Map@Level_kj_Map", "ID,maps,Flashrun\n1,\"5,99,6\",10\n"},
                                       {"Level_MapItem@Level_kj_MapItem", "ID,maps\n5,10501\n6,\"10201,10202\"\n"}});
  const auto track = DataMgr::Instance().GetMaps(1);
  ASSERT_EQ(track.size(), 2u);
  EXPECT_EQ(track[0], "10501");
}

TEST(DataMgrTrack, InfiniteRowsCycleAndEveryRunStartsAtTheFirst) {
  PlayWorld w(GameType::RedeRuri);
  // Each group has a single member, so the draw has one possible result. Row 2 also names group 1,
  // which has no row here, and must still give 10301.
  TableOverride t(GameType::RedeRuri, {{"Level_Inf@Level_kj_Inf", "ID,maps\n1,7\n2,\"8,1\"\n3,9\n"},
                                       {"Level_MapItem@Level_kj_MapItem", "ID,maps\n7,10201\n8,10301\n9,10401\n"}});
  DataMgr& data = DataMgr::Instance();
  data.InitGame();
  std::vector<std::string> drawn;
  // Five draws over three rows show the return to the first row. InitGame must then restart the
  // cycle, although it stands in the middle.
  for (int i = 0; i < 5; ++i) drawn.push_back(data.GetInfiniteRandMap());
  EXPECT_EQ(drawn, (std::vector<std::string>{"10201", "10301", "10401", "10201", "10301"}));
  data.InitGame();
  EXPECT_EQ(data.GetInfiniteRandMap(), "10201");
}

TEST(DataMgrTrack, InfiniteTableThatNamesNothingFallsBackToThePoolAtOnce) {
  struct Case {
    const char* name;
    const char* inf;
  };
  // In none of these tables does a row lead to a segment, so a search that waits for a usable row
  // would not end.
  const Case cases[] = {
      {"empty first row", "ID,maps\n1,\n2,\n"},
      {"empty row after a missing group", "ID,maps\n1,\n2,77\n"},
      {"no rows", "ID,maps\n"},
  };
  const auto& pool = MapConfig::levels_Infinite.at(1);
  for (const Case& c : cases) {
    PlayWorld w(GameType::RedeRuri);
    // Only the infinite table is replaced; the groups are still the shipped ones.
    TableOverride t(GameType::RedeRuri, {{"Level_Inf@Level_kj_Inf", c.inf}});
    DataMgr& data = DataMgr::Instance();
    data.InitGame();
    for (int i = 0; i < 4; ++i) {
      const std::string id = data.GetInfiniteRandMap();
      EXPECT_NE(std::find(pool.begin(), pool.end(), std::stoi(id)), pool.end()) << c.name << ": " << id;
    }
  }
}

// The band chosen is the last one whose hit value is not above the count. With bands 0, 10 and 30,
// a count of 29 gives the second and 30 the third. A count below the first band, or no bands,
// gives null.
TEST(DataMgrTrack, HitMapWalksTheBandsInOrder) {
  struct Case {
    std::vector<int> bandHits;
    int count;
    int expectedBand;  // index into the bands, -1 for none
  };
  const Case cases[] = {
      {{0, 10, 30}, 0, 0},  {{0, 10, 30}, 9, 0},   {{0, 10, 30}, 10, 1}, {{0, 10, 30}, 29, 1},
      {{0, 10, 30}, 30, 2}, {{0, 10, 30}, 500, 2}, {{5, 10}, 4, -1},     {{5, 10}, 5, 0},
      {{}, 3, -1},
  };
  // A separate object keeps the made-up bands out of the shared instance.
  DataMgr data;
  for (const Case& c : cases) {
    // The vector gets its full size at once, because allMats keeps pointers to its elements and
    // growing it would move them.
    std::vector<LocalModels::Bean::Mat_Map> rows(c.bandHits.size());
    data.allMats.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].Sethit(c.bandHits[i]);
      data.allMats.push_back(&rows[i]);
    }
    const auto* band = data.GetHitMap(c.count);
    const auto* expected = c.expectedBand < 0 ? nullptr : &rows[static_cast<std::size_t>(c.expectedBand)];
    EXPECT_EQ(band, expected) << "count " << c.count;
  }
}

TEST(DataMgrTrack, HexColours) {
  struct Case {
    const char* hex;
    glm::vec4 rgba;
  };
  // Six digits give an opaque colour and eight add the alpha, so 80 is 128 / 255. Any other length
  // tried, or a character that is not a hex digit, gives all zeros. That differs from black, whose
  // alpha is 1.
  const Case cases[] = {
      {"697CFF", {105 / 255.f, 124 / 255.f, 1.f, 1.f}},
      {"697CFF80", {105 / 255.f, 124 / 255.f, 1.f, 128 / 255.f}},
      {"000000", {0, 0, 0, 1}},
      {"697CFF8", {0, 0, 0, 0}},
      {"12345", {0, 0, 0, 0}},
      {"697CFF8000", {0, 0, 0, 0}},
      {"", {0, 0, 0, 0}},
      {"GG0000", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const glm::vec4 got = DataMgr::ConvertHexToRGB(c.hex);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.rgba[i], 1e-6) << c.hex << " channel " << i;
  }
}

TEST(DataMgrTrack, ThemeIsDrawnOncePerBandAppliedToTheSceneAndUndoneByReset) {
  PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.StartOn({"10501", "10501"});
  engine::Node& camNode = w.app.GetScene().CreateNode("Cam");
  auto& cam = camNode.AddComponent<engine::render::Camera>();
  // The camera must be attached before CheckMat, or the theme would have no background to change.
  p.mCamera = &cam;
  DataMgr& data = DataMgr::Instance();
  MapItem* seg = w.Segment(1);
  ASSERT_FALSE(seg->matInfos.empty());
  ASSERT_FALSE(p.matInfos.empty());
  engine::render::Renderer* cube = seg->matInfos.front().target.Get();
  // The materials are noted before the first theme, to be compared after the reset.
  const auto authoredCube = cube->GetMaterial();
  const auto authoredRole = p.matInfos.front().target->GetMaterial();

  data.CheckMat(12);
  ASSERT_NE(data.curMatMap, nullptr);
  // Both pointers are kept because the steps below replace or clear the ones in data.
  const auto* band = data.curMatMap;
  const auto* theme = data.curMatItem;
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(cube->GetMaterial(), engine::Resources::Load<engine::Material>("Materials/" + theme->cube()));
  EXPECT_EQ(p.matInfos.front().target->GetMaterial(),
            engine::Resources::Load<engine::Material>("Materials/" + theme->role()));
  EXPECT_EQ(cam.backgroundColor, DataMgr::ConvertHexToRGB(theme->camera()));
  EXPECT_FALSE(engine::render::RenderSettings::Current().fog);
  EXPECT_EQ(p.ccolor, band->reward());

  // Within the band nothing is drawn again.
  const LocalModels::Bean::Mat_Item sentinel;
  data.curMatItem = &sentinel;
  data.CheckMat(13);
  EXPECT_EQ(data.curMatItem, &sentinel);
  // The real theme goes back before the reset, so the empty row is not left as the current one.
  data.curMatItem = theme;

  data.ResetMat();
  EXPECT_EQ(data.curMatMap, nullptr);
  EXPECT_EQ(cube->GetMaterial(), authoredCube);
  EXPECT_EQ(p.matInfos.front().target->GetMaterial(), authoredRole);
  // The reset puts back a fixed background colour, not the one the camera had before the theme.
  EXPECT_EQ(cam.backgroundColor, DataMgr::ConvertHexToRGB("697CFF"));
  EXPECT_TRUE(engine::render::RenderSettings::Current().fog);
  EXPECT_EQ(p.ccolor, 1);

  // The reset cleared the current band, so a count of 12 enters it as new. The planted row must
  // then be replaced, unlike in the check above.
  data.curMatItem = &sentinel;
  data.CheckMat(12);
  EXPECT_NE(data.curMatItem, &sentinel) << "a band entered again draws anew";
}

TEST(DataMgrTrack, LastCubeOfARedeRuriSegmentIsMarkedAndRecoloured) {
  PlayWorld w(GameType::RedeRuri);
  w.StartOn({"10301", "10301"});
  MapItem* seg = w.Segment(1);
  int last = 0, other = 0;
  for (const MatColorInfo& info : seg->matInfos) {
    engine::render::Renderer* r = info.target.Get();
    // A renderer belongs to the last cube if it sits on the cube's own node or on one below it.
    const bool onLast = r->GetNode().IsChildOf(*seg->GetEndCube()) || &r->GetNode() == seg->GetEndCube();
    if (onLast && r->GetNode().Name() == "LAST") {
      ++last;
      // Skinned parts, such as figures, take c_0 and the others m_0, in place of the theme's usual
      // materials.
      EXPECT_EQ(r->GetMaterial(), engine::Resources::Load<engine::Material>(r->IsSkinned() ? "Materials/c_0" : "Materials/m_0"));
    } else if (!onLast) {
      ++other;
      EXPECT_NE(r->GetNode().Name(), "LAST");
    }
    // Outside the marked parts, a skinned renderer is listed only if its name contains "_0" or is
    // "NoChange".
    if (r->IsSkinned() && r->GetNode().Name() != "LAST") {
      EXPECT_TRUE(r->GetNode().Name().find("_0") != std::string::npos || r->GetNode().Name() == "NoChange");
    }
  }
  // Without these counts the test would pass on a segment whose list was empty or held only one
  // kind of renderer.
  EXPECT_GT(last, 0);
  EXPECT_GT(other, 0);
}

}  // namespace
