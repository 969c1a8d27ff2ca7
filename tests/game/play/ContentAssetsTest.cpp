// The gameplay assets hang together with the tables: every segment, skin, label, effect and
// material that a table row, the segment catalogue or a prefab names exists and loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "game/DataMgr.h"
#include "game/MapConfig.h"
#include "game/play/Effects.h"
#include "game/play/MapItem.h"
#include "game/play/NpcItem.h"
#include "game/play/PlayTypes.h"
#include "game/play/PlayerCtrl.h"
#include "game/play/SkinLabel.h"
#include "tests/game/play/PlayWorld.h"
#include "tools/tablegen/Csv.h"

namespace {

// One data row of the segment catalogue. The enemy ids stay text because an empty cell has a
// meaning: each reader then puts in its own default, 1, 7 or 1.
struct Row {
  std::string id, type;
  std::vector<int> lanes;
  std::string npcID, leftNpcID, rightNpcID;
};

// Reads the catalogue and skips record 0, the heading. A missing table fails the calling test and
// gives an empty list, so the caller's loop simply does not run.
std::vector<Row> Catalogue() {
  std::vector<Row> out;
  auto text = engine::Resources::LoadText("tables/segments");
  EXPECT_TRUE(text);
  if (!text) return out;
  auto csv = tablegen::ParseCsv(*text);
  for (std::size_t r = 1; r < csv.records.size(); ++r) {
    const auto& c = csv.records[r].cells;
    // Cells are taken by position, so moving a column in the table means changing these indexes.
    Row row{c[0].text, c[1].text, {}, c[6].text, c[7].text, c[8].text};
    std::stringstream lanes(c[4].text);
    // Lanes are separated by white space: "0 0 1" becomes {0, 0, 1}. Reading stops at the first
    // piece that is not a whole number.
    for (int lane; lanes >> lane;) row.lanes.push_back(lane);
    out.push_back(row);
  }
  return out;
}

// A failed load is reported but does not end the test. The caller gets null and must check it
// before building, which lets a loop go on to the next asset.
std::shared_ptr<engine::Prefab> LoadPrefab(const std::string& path) {
  auto p = engine::Resources::Load<engine::Prefab>(path);
  EXPECT_TRUE(p) << path << ": " << engine::Resources::LastError();
  return p;
}

// Every EffectSource in the tree names a loading asset.
void CheckEffectSources(const engine::Node& node, const std::string& where) {
  for (const EffectSource* e : node.GetComponentsInChildren<EffectSource>(true))
    EXPECT_TRUE(LoadPrefab(e->prefab)) << where << " names " << e->prefab;
}

TEST(ContentAssets, EverySegmentOfTheCatalogueIsBuiltAsItsRowSays) {
  RegisterPlayTypes();
  for (const Row& row : Catalogue()) {
    // Any type other than RedeRuri is looked up in the ZuvoDoza folder.
    const std::string folder = row.type == "RedeRuri" ? "Map/RedeRuri" : "Map/ZuvoDoza";
    auto prefab = LoadPrefab(folder + "/MapItem" + row.id);
    if (!prefab) continue;
    auto tree = prefab->Build();
    const MapItem* item = tree->GetComponent<MapItem>();
    // These two checks end the whole test, because the lines below use item and index the children
    // by lane number.
    ASSERT_NE(item, nullptr) << row.id;
    ASSERT_EQ(tree->ChildCount(), row.lanes.size()) << row.id;
    for (std::size_t i = 0; i < row.lanes.size(); ++i) {
      const glm::vec3 p = tree->Child(i).LocalPosition();
      // Cubes lie on a grid of 1.5 units, the lane giving x and the order giving z. Lane -1 at
      // index 4 is expected at x = -1.5, z = 6.
      EXPECT_FLOAT_EQ(p.x, 1.5f * static_cast<float>(row.lanes[i])) << row.id << " cube " << i;
      EXPECT_FLOAT_EQ(p.z, 1.5f * static_cast<float>(i)) << row.id << " cube " << i;
    }
    // An empty cell stands for the default of its column, so a blank npcID must appear as 1 on the
    // prefab and a blank leftNpcID as 7.
    auto authored = [](const std::string& cell, int fallback) { return cell.empty() ? fallback : std::stoi(cell); };
    EXPECT_EQ(item->npcID, authored(row.npcID, 1)) << row.id;
    EXPECT_EQ(item->leftNpcID, authored(row.leftNpcID, 7)) << row.id;
    EXPECT_EQ(item->rightNpcID, authored(row.rightNpcID, 1)) << row.id;
  }
  // Segment 1 must load in both folders, whether or not the catalogue lists it.
  for (const char* folder : {"Map/RedeRuri", "Map/ZuvoDoza"}) LoadPrefab(std::string(folder) + "/MapItem1");
}

// Collects the ids from the group table of each type and from the fixed infinite pool, then looks
// for a file for each. The set keeps an id shared by several groups from being looked up twice.
TEST(ContentAssets, EverySegmentTheTablesCanDrawHasAnAsset) {
  for (GameType type : {GameType::RedeRuri, GameType::ZuvoDoza}) {
    playtest::PlayWorld w(type);
    DataMgr& data = DataMgr::Instance();
    // Read only after the PlayWorld above has applied the type, as the folder depends on it.
    const std::string folder = MapConfig::Current().GameTypeDataCur->MapFoldName;
    std::set<std::string> ids;
    for (const auto& g : data.localDataMgr->GetLevel_MapItemModelInstance().GetAllElements()) {
      std::stringstream ss(g->maps());
      for (std::string id; std::getline(ss, id, ',');) ids.insert(id);
    }
    for (int id : MapConfig::levels_Infinite.at(1)) ids.insert(std::to_string(id));
    // Only the file's presence is checked here; nothing is loaded or built.
    for (const std::string& id : ids)
      EXPECT_TRUE(engine::Resources::Resolve(folder + "/MapItem" + id, {".json"})) << folder << " " << id;
  }
}

TEST(ContentAssets, SkinsForEveryIdThatCanAriseAndTheLabel) {
  RegisterPlayTypes();
  std::set<int> ids{-1};  // ZuvoDoza: a straight second cube keeps the first cube's -1
  for (const Row& row : Catalogue()) {
    // The two types take their skins from different columns: RedeRuri from npcID, ZuvoDoza from
    // the left and right ids. The defaults for empty cells must match those in the segment test
    // above.
    if (row.type == "RedeRuri") ids.insert(row.npcID.empty() ? 1 : std::stoi(row.npcID));
    if (row.type == "ZuvoDoza") {
      ids.insert(row.leftNpcID.empty() ? 7 : std::stoi(row.leftNpcID));
      ids.insert(row.rightNpcID.empty() ? 1 : std::stoi(row.rightNpcID));
    }
  }
  for (int id : ids) {
    auto prefab = LoadPrefab("Player/Skin/Skin" + std::to_string(id));
    if (!prefab) continue;
    auto tree = prefab->Build();
    EXPECT_NE(tree->GetComponent<NpcItem>(), nullptr) << id;
    EXPECT_NE(tree->GetComponentInChildren<engine::Animator>(true), nullptr) << id;
    // One skinned renderer with "_0" in its node's name is enough. The name is part of the
    // contract between the prefab and the recolouring, so renaming such a node in a skin can fail
    // this check.
    bool recoloured = false;
    for (auto* r : tree->GetComponentsInChildren<engine::render::Renderer>(true))
      recoloured |= r->IsSkinned() && r->GetNode().Name().find("_0") != std::string::npos;
    EXPECT_TRUE(recoloured) << "skin " << id << " has parts the theme recolours";
  }
  auto label = LoadPrefab("Player/SkinLabel");
  ASSERT_TRUE(label);
  auto tree = label->Build();
  ASSERT_NE(tree->GetComponent<SkinLabel>(), nullptr);
}

TEST(ContentAssets, PlayerFigureEffectsAndThemeMaterials) {
  playtest::PlayWorld w(GameType::RedeRuri);
  PlayerCtrl& p = w.ctrl();
  ASSERT_TRUE(p.anim);
  ASSERT_TRUE(p.target);
  // An index of 0 or above counts as found, so these state names must stay as spelled in the
  // player's controller.
  for (const char* state : {"Idle", "Atk1", "Atk2", "Atk3", "Atk4", "Atk5", "Atk6", "Jump", "ByHit", "Die"})
    EXPECT_GE(p.anim->Controller()->FindState(state), 0) << state;
  for (const auto& slot : p.atkEffects) EXPECT_TRUE(slot);
  CheckEffectSources(p.GetNode(), "Player/Player");
  LoadPrefab("Effect/2222111ShieldPurple");

  // The set starts with two materials used on a segment's last cube, so they are checked even if
  // no theme row names them.
  std::set<std::string> materials{"c_0", "m_0"};
  // Each theme row names five materials, and the set drops those that rows share.
  for (const auto& m : DataMgr::Instance().localDataMgr->GetMat_ItemModelInstance().GetAllElements())
    for (const std::string* f : {&m->cube(), &m->role(), &m->enemy(), &m->lastenemy(), &m->lastcube()}) materials.insert(*f);
  for (const std::string& m : materials)
    EXPECT_TRUE(engine::Resources::Load<engine::Material>("Materials/" + m)) << m;
}

TEST(ContentAssets, EveryGameplayPrefabLoads) {
  RegisterPlayTypes();
  // Prefabs name their materials, controllers and nested assets; a missing one fails the load.
  for (const auto& root : engine::Resources::Roots()) {
    for (const char* folder : {"Map", "Player", "Effect"}) {
      const auto dir = root / folder;
      // A resource root need not hold all three folders.
      if (!std::filesystem::exists(dir)) continue;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        // Turns a file into the name the loader takes: relative to its root, without extension and
        // with forward slashes, such as Map/RedeRuri/MapItem1.
        auto rel = std::filesystem::relative(entry.path(), root).replace_extension("").generic_string();
        // A prefab that fails to load has already been reported, so only those that loaded are
        // built and searched for effects.
        if (auto prefab = LoadPrefab(rel)) CheckEffectSources(*prefab->Build(), rel);
      }
    }
  }
}

}  // namespace
