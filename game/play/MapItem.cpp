/*
 * Turns the children of a segment's root into playable cubes and keeps track of the player's place
 * among them. Init walks the cubes in order, chooses enemy ids by game type, hangs skins below the
 * cubes and records the renderers. cubeList and npcIDList share one index, and curIndex, moved on
 * by ArriveHere, points into both. CheckColor repaints only what Init recorded and goes by the
 * node names Init left there, so Init has to run first.
 */
#include "game/play/MapItem.h"

#include <string>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "game/DataMgr.h"
#include "game/MapConfig.h"
#include "game/play/NpcItem.h"
#include "game/play/SkinLabel.h"

namespace {
struct ThemeSwitch {
  bool checkColor = false;
};
}  // namespace

bool& MapItem::IsCheckColor() { return engine::EngineState::Part<ThemeSwitch>().checkColor; }

namespace {

constexpr const char* kNoChange = "NoChange";
constexpr const char* kLast = "LAST";

// The theme material "Materials/<name>"; null (logged) when it does not load.
std::shared_ptr<engine::Material> LoadMaterial(const std::string& name) {
  auto m = engine::Resources::Load<engine::Material>("Materials/" + name);
  if (!m) engine::log::Error("MapItem: no material \"Materials/" + name + "\"");
  return m;
}

}  // namespace

void MapItem::Init(int mapIndex, MapItem* preMapItem) {
  const bool rede = MapConfig::Current().GameTypeCur == GameType::RedeRuri;
  // The first cube is compared with the last cube of the previous segment, so a turn carries on
  // across the seam. Without a previous segment the reference is x = 0 and id -1.
  engine::Node* refCube = preMapItem ? preMapItem->GetEndCube() : nullptr;
  int refId = preMapItem ? preMapItem->GetEndNpcID() : -1;

  cubeList.clear();
  npcIDList.clear();
  matInfos.clear();
  engine::Node& root = GetNode();
  const std::size_t count = root.ChildCount();
  for (std::size_t i = 0; i < count; ++i) {
    engine::Node& cube = root.Child(i);
    cubeList.emplace_back(&cube);
    const bool last = i + 1 == count;
    if (i > 0) {
      refCube = &root.Child(i - 1);
      refId = npcIDList[i - 1];
    }
    // RedeRuri leaves the first cube of each segment empty, ZuvoDoza only the first cube of
    // segment 0.
    const bool hasEnemy = rede ? i != 0 : !(mapIndex == 0 && i == 0);
    int id = -1;
    if (hasEnemy) {
      if (rede) {
        id = npcID;
      } else {
        // A cube straight ahead of its predecessor keeps that id; a sideways change picks the
        // side. With ids 7 and 1, x values 0, 1, 1, 0 in segment 0 give -1, 1, 1, 7. The
        // comparison is exact, so cubes in a straight line need the identical x.
        const float x = cube.Position().x;
        const float refX = refCube ? refCube->Position().x : 0.f;
        id = x == refX ? refId : (x > refX ? rightNpcID : leftNpcID);
      }
    }
    // Cubes without an enemy push -1 too, because the npcIDList[i - 1] lookup and GetNpcID need
    // one entry per cube.
    npcIDList.push_back(id);

    if (hasEnemy) {
      const std::string skinPath = "Player/Skin/Skin" + std::to_string(id);
      engine::Node* skin = engine::Instantiate(engine::Resources::Load<engine::Prefab>(skinPath), &cube);
      if (skin == nullptr) {
        engine::log::Error("MapItem: no enemy skin \"" + skinPath + "\"");
      } else {
        NpcItem* npc = skin->GetComponent<NpcItem>();
        if (npc == nullptr) npc = &skin->AddComponent<NpcItem>();
        npc->isTool = false;
        skin->SetLocalPosition(glm::vec3(0.f));
        skin->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
        skin->SetLocalScale(glm::vec3(1.f));
      }
      if (last && rede) {
        if (engine::Node* labelNode =
                engine::Instantiate(engine::Resources::Load<engine::Prefab>("Player/SkinLabel"), &cube)) {
          if (SkinLabel* label = labelNode->GetComponent<SkinLabel>()) {
            skinLabel = label;
            labelNode->SetLocalPosition(glm::vec3(0.f, label->OffY, 0.f));
            // The first cube has no enemy here, so a segment of 5 cubes starts at 4.
            if (label->Info) label->Info->SetText(std::to_string(count - 1));
            labelNode->SetActive(false);
          }
        } else {
          engine::log::Error("MapItem: no label \"Player/SkinLabel\"");
        }
      }
    }

    // Runs after the skin is in place, so that the enemy's renderers are recorded along with the
    // cube's.
    for (engine::render::Renderer* r : cube.GetComponentsInChildren<engine::render::Renderer>()) {
      if (!r->Enabled()) continue;
      engine::Node& node = r->GetNode();
      if (node.Name() == kNoChange) continue;
      // Skinned parts without "_0" in their name keep their own material under a theme.
      if (r->IsSkinned() && node.Name().find("_0") == std::string::npos) {
        node.SetName(kNoChange);
      } else if (last && rede) {
        // The last cube's look is set before the record is made, so oldMat holds it and removing a
        // theme returns to it.
        if (auto m = LoadMaterial(r->IsSkinned() ? "c_0" : "m_0")) r->SetMaterial(std::move(m));
        node.SetName(kLast);
      }
      matInfos.push_back(MatColorInfo{r->GetMaterial(), engine::Ref<engine::render::Renderer>(r)});
    }
  }
  totalCount = static_cast<int>(cubeList.size());
  CheckColor();
}

glm::vec3 MapItem::GetStartPoint() const {
  if (cubeList.empty() || !cubeList.front()) return GetNode().Position();
  return cubeList.front()->Position();
}

glm::vec3 MapItem::GetEndPoint() const {
  if (cubeList.empty() || !cubeList.back()) return GetNode().Position();
  return cubeList.back()->Position();
}

engine::Node* MapItem::GetEndCube() const { return cubeList.empty() ? nullptr : cubeList.back().Get(); }

engine::Node* MapItem::GetCurCube() const {
  if (curIndex < 0 || curIndex >= totalCount || static_cast<std::size_t>(curIndex) >= cubeList.size()) return nullptr;
  return cubeList[static_cast<std::size_t>(curIndex)].Get();
}

int MapItem::GetNpcID(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= npcIDList.size()) return -1;
  return npcIDList[static_cast<std::size_t>(index)];
}

void MapItem::ArriveHere() {
  ++curIndex;
  if (engine::Node* cube = GetCurCube()) {
    if (NpcItem* npc = cube->GetComponentInChildren<NpcItem>()) npc->ReadyAtk();
  }
}

void MapItem::ShowLabel() {
  if (SkinLabel* l = skinLabel.Get()) l->GetNode().SetActive(true);
}

void MapItem::HideLabel() {
  if (SkinLabel* l = skinLabel.Get()) l->GetNode().SetActive(false);
}

void MapItem::Hit(engine::Node* target, const glm::vec3& dir, float delay) {
  if (target != nullptr) {
    if (NpcItem* npc = target->GetComponentInChildren<NpcItem>()) npc->ReadyByHit(delay, dir);
  }
  // The label changes at once, without waiting for the delay, and shows the cubes after curIndex:
  // of 5 cubes, curIndex 1 leaves 3, while curIndex 4 leaves 0 and hides it.
  if (SkinLabel* l = skinLabel.Get()) {
    if (l->Info) l->Info->SetText(std::to_string(totalCount - curIndex - 1));
    if (totalCount - curIndex == 1) HideLabel();
  }
}

void MapItem::CheckColor() {
  if (!IsCheckColor()) return;
  const auto* theme = DataMgr::Instance().curMatItem;
  for (MatColorInfo& info : matInfos) {
    engine::render::Renderer* r = info.target.Get();
    if (r == nullptr) continue;
    // Tested before the name, so renderers marked kNoChange get their recorded material back as
    // well.
    if (theme == nullptr) {
      r->SetMaterial(info.oldMat);
      continue;
    }
    const std::string& name = r->GetNode().Name();
    if (name == kNoChange) continue;
    const bool last = name == kLast;
    const std::string& field = r->IsSkinned() ? (last ? theme->lastenemy() : theme->enemy())
                                              : (last ? theme->lastcube() : theme->cube());
    if (auto m = LoadMaterial(field)) r->SetMaterial(std::move(m));
  }
}
