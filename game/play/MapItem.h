#pragma once
// One track segment: its direct children are the cubes the player steps across. Building it
// puts an enemy skin on most cubes, a countdown label on a RedeRuri segment's last cube, and
// records every renderer so that the colour theme can be swapped later.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/MatColorInfo.h"

class SkinLabel;

class MapItem : public engine::Component {
 public:
  const char* TypeName() const override { return "MapItem"; }

  // Authored skin ids.
  int npcID = 1;       // RedeRuri: the skin on every cube
  int leftNpcID = 7;   // ZuvoDoza: a cube reached by turning left
  int rightNpcID = 1;  // ZuvoDoza: a cube reached by turning right; calls for the fight button

  std::vector<engine::Ref<engine::Node>> cubeList;  // the root's direct children, in order
  std::vector<int> npcIDList;                       // skin id per cube, -1 without an enemy
  std::vector<MatColorInfo> matInfos;               // renderers under the cubes as built
  // Colour themes are applied; copied from the player controller when it is created (a part
  // of the engine state: false after a reset).
  static bool& IsCheckColor();
  engine::Ref<SkinLabel> skinLabel;
  int totalCount = 0;
  int curIndex = 0;  // the cube the player acts on next; the player stands on curIndex - 1

  // Builds the segment. `mapIndex` is the number of segments built before it, `preMapItem` the
  // previous segment or null. A skin asset that is missing is logged and that cube stays
  // without an enemy figure (its id still counts).
  void Init(int mapIndex, MapItem* preMapItem);

  // World position of the first and the last cube (the root's position without cubes).
  glm::vec3 GetStartPoint() const;
  glm::vec3 GetEndPoint() const;
  engine::Node* GetEndCube() const;
  float GetLength() const { return GetEndPoint().z - GetStartPoint().z; }
  // The cube at curIndex, or null once curIndex reaches totalCount.
  engine::Node* GetCurCube() const;
  int GetNpcID(int index) const;
  int GetCurNpcID() const { return GetNpcID(curIndex); }
  int GetEndNpcID() const { return npcIDList.empty() ? -1 : npcIDList.back(); }
  bool IsNpcRight(int index) const { return GetNpcID(index) == rightNpcID; }
  bool IsCurNpcRight() const { return IsNpcRight(curIndex); }
  // curIndex + 1; the enemy on the new current cube gets ready to attack.
  void ArriveHere();
  void ShowLabel();
  void HideLabel();
  // Knocks the enemy on `target` away after `delay` along `dir` and counts the label down.
  void Hit(engine::Node* target, const glm::vec3& dir, float delay);
  // Applies the current colour theme (DataMgr::curMatItem) to the recorded renderers.
  void CheckColor();
};
