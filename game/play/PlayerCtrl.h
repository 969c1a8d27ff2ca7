#pragma once
// The player controller: turns the two buttons into steps along the track, one cube per
// accepted press — an attack that knocks the enemy ahead away, or (RedeRuri) a jump across the
// gap to the next segment. Keeps health, revive and death, the shield and flash-run tools, the
// combo colour theme, the level's time budget in miss mode, the infinite-mode score and the win.
// The game screen (gameView) forwards presses here and is called back for every visible effect;
// every such call is skipped while there is no game screen.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/StateBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/tween/Ease.h"
#include "game/MatColorInfo.h"
#include "game/play/IGameView.h"

namespace engine {
class Animator;
namespace render {
class Camera;
}
namespace ui {
class Slider;
}
}  // namespace engine
class MapItem;

class PlayerCtrl : public engine::Component {
 public:
  const char* TypeName() const override { return "PlayerCtrl"; }

  // The button a step expects. In ZuvoDoza Jump is the second kick and never jumps.
  enum class InputType : int { Atk = 0, Jump = 1 };

  // ---- Authored fields (class defaults as a fresh controller has them) ----
  engine::Ref<engine::render::Camera> mCamera;  // background colour follows the theme
  engine::Ref<engine::Node> target;             // the body: faces each next cube, pushed over at death
  engine::Ref<engine::Animator> anim;           // "Idle" bool, "Atk" int, "Jump"/"ByHit"/"Die" triggers
  float moveTime = 0.2f;
  float hitTime = 0.1f;
  float waitJumpTime = 0.2f;
  float jumpTime = 0.2f;
  engine::Ease ease = engine::Ease::Linear;
  float maxHp = 10.f;
  float missAtkDamage = 10.f;
  bool IsCheckColor = false;
  engine::Ref<IGameView> gameView;  // set by the main screen when it enters a run
  engine::Ref<engine::ui::Slider> sliderHP;
  engine::Ref<engine::Node> hpSign;
  bool isStartGame = false;
  std::array<engine::Ref<engine::Node>, 6> atkEffects;  // effect per attack index 1..6
  engine::Ref<engine::Node> eff_byhit;
  engine::Ref<engine::Node> eff_byHurt;
  engine::Ref<engine::Node> eff_run;
  bool isInf = false;
  int totalScore = 0;
  bool isNewUser_Jump = false;
  bool isNewUser_Fight = false;
  bool isShowArrow_Jump = false;
  bool playing = false;  // demo mode
  float playintWaitTime = 0.4f;

  // ---- Run state: written only by the controller; read by the screens, tests and tools ----
  float hp = 0.f;
  InputType inputType = InputType::Atk;
  bool isHandlePlayer = false;  // a step started by a press is in progress
  bool isCanByhurt = false;     // enemies may attack
  int reviveCount = 0;
  bool isRun = false;  // a flash-run is in progress
  int runCount = 0;
  int lastAtkIndex = 0;
  int ccolor = 1;  // score per step in infinite mode
  int totalCubeNum = 0;
  int curCubeNum = 0;
  float totalTime = 60.f;
  float passSpeed = 0.f;
  float passTime = 0.f;
  bool isRevi = false;
  engine::Ref<engine::Node> eff_shield;
  std::vector<MatColorInfo> matInfos;

  // ---- Segment bookkeeping ----
  std::map<int, engine::Ref<MapItem>> mapDic;  // key 1.. in build order
  int sumOfMap = 0;
  int curMapIndex = 1;
  float curDis = 0.f;
  std::vector<std::string> levelIDs;
  int limitMapCount = 0;  // 0 in infinite mode
  engine::Ref<engine::Node> mapParent;

  // ---- Derived accessors ----
  int level() const;  // DataMgr's userData.maxLevel
  bool IsDied() const { return hp <= 0.f; }
  bool canByHurt() const { return isCanByhurt; }
  void SetcanByHurt(bool value) { isCanByhurt = value; }
  bool CanPlayGame() const;
  // The last cube of the last segment has been reached (the win).
  bool IsAtEnd() const;

  // ---- Engine hooks ----
  // DataMgr::player = this; MapItem::IsCheckColor = IsCheckColor.
  void Awake() override;
  // Pointer raycast on "fighticon"/"jumpicon", arrow keys, the miss-mode countdown.
  void Update() override;

  // ---- Operations ----
  // Sets up a run; `playing` selects demo mode (the run plays itself).
  void Init(bool playing);
  void StartGame();
  void StartGame_Jump();
  void CheckAtk();
  void CheckJump();
  void PauseGame();
  void ContinueGame(bool check);
  void ByAtk(float damage, bool autoHit, bool byEnemyAtk, bool miss);
  bool CheckRun();
  void CheckTools();
  void ReviveGame();
  void ToDied();
  void OnWin();
  void CheckHP();
  void ShowNextMapLabel();
  // Seconds per step of the best recent pace (see the budget), at most 1.
  float GetSpeed() const;
  InputType CalCurInputType() const;

  // Segments.
  void AddMapItem();
  // The segment asset for `mapID` (or the type's "MapItem1"), built under mapParent; null
  // (logged) when neither loads.
  MapItem* CloneItem(const std::string& mapID);
  // The segment under key `index`, or null; logs "MapItem = <index>True|False" (True: missing).
  MapItem* GetMapItem(int index);
  void RemoveMapItem();
  void CheckColor();

  // Animation hook callbacks.
  void OnAnimEnter(const engine::AnimatorStateInfo& stateInfo);
  void OnAnimExit(const engine::AnimatorStateInfo& stateInfo);

  // Steps a segment id counts: its second and third digits, at least 1; "12001" counts 15.
  static int StepCount(const std::string& mapID);

 private:
  engine::Routine Atk(float movet, float delayt);
  void OnStepComplete();
  // A step that meets a player at 0 health: no credit, and the controller ready for the
  // revive (no step in progress, no flash-run left waiting, the next input worked out).
  void EndStepAsFall();
  // The flash-run's end: charge spent, normal time, enemies held until the next press.
  void EndRun();
  void StartStep(float movet, float delayt);
  // Button handling shared by CheckAtk and CheckJump.
  void Press(InputType button);
  // Demo mode: presses the button the next step expects.
  void PressExpected();
  // Gives the body a rigid body and pushes it over (at death).
  void PushOver();
  // The segment under `index`, or null, without logging.
  MapItem* FindMap(int index) const;
  void CheckDir();
  void FaceTowards(const glm::vec3& point);
  void SetAnimBool(const char* name, bool v);
  void SetAnimInt(const char* name, int v);
  void SetAnimTrigger(const char* name);
  void ShowEffectCopy(engine::Node& effect);
  void Vibrate();
  void PlaySound(const std::string& name, float volume);
  IGameView* View() const;
  MapItem* CurMap() const;
};
