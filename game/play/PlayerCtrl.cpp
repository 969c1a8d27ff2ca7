/*
 * Runs the player's progress along a track of segments that is built ahead and removed behind.
 * Init lays the first segments and works out the expected button; Press then either punishes a
 * wrong button through ByAtk or starts the Atk routine, which picks the next cube and moves the
 * player there. The tween ends in OnStepComplete, which credits the step, detects the win and
 * works out the next button. isHandlePlayer spans that whole path and keeps a second step from
 * starting, while isRun makes OnStepComplete chain steps without presses.
 */
#include "game/play/PlayerCtrl.h"

#include <algorithm>
#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Slider.h"
#include "game/DataMgr.h"
#include "game/MapConfig.h"
#include "game/Outlets.h"
#include "game/play/Effects.h"
#include "game/play/MapItem.h"
#include "game/play/PlayerAnimState.h"
#include "game/ragdoll/RagdollPlayer.h"

namespace {

bool IsRede() { return MapConfig::Current().GameTypeCur == GameType::RedeRuri; }

// A float as the shortest text that reads back the same ("60", "1.5").
std::string FloatText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

// ---- Accessors ----

int PlayerCtrl::level() const { return DataMgr::Instance().userData.maxLevel; }

// Demo mode passes regardless of health or pause. Otherwise a flash-run also refuses play, because
// its steps follow each other without presses.
bool PlayerCtrl::CanPlayGame() const {
  return playing || (isStartGame && hp > 0.f && sumOfMap >= curMapIndex && !isRun);
}

// True once curMapIndex has passed the built segments, or when the current segment has no cube
// left and is the last one built. With sumOfMap 3 and curMapIndex 3, an empty segment gives 3 < 4,
// so the end is reached.
bool PlayerCtrl::IsAtEnd() const {
  const MapItem* seg = CurMap();
  return sumOfMap < curMapIndex || (seg != nullptr && seg->GetCurCube() == nullptr && sumOfMap < curMapIndex + 1);
}

IGameView* PlayerCtrl::View() const { return gameView.Get(); }

MapItem* PlayerCtrl::CurMap() const {
  auto it = mapDic.find(curMapIndex);
  return it == mapDic.end() ? nullptr : it->second.Get();
}

// For example "10301" reads '0' and '3' and counts 3, while "10001" reads 0 and is raised to 1.
// Ids that are too short or have other characters in those places count 1.
int PlayerCtrl::StepCount(const std::string& mapID) {
  if (mapID == "12001") return 15;
  if (mapID.size() < 3) return 1;
  const char a = mapID[1], b = mapID[2];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 1;
  return std::max((a - '0') * 10 + (b - '0'), 1);
}

// ---- Engine hooks ----

void PlayerCtrl::Awake() {
  DataMgr::Instance().player = this;
  MapItem::IsCheckColor() = IsCheckColor;
}

void PlayerCtrl::Update() {
  IGameView* view = View();
  if (!CanPlayGame()) {
    // The arrow keys also make the presses that come as clicks: a level's first press and a
    // guide's button (the screen decides whether one is waiting).
    if (view == nullptr || playing) return;
    if (engine::Input::KeyDownThisFrame(engine::Key::Left)) view->KeyPressWaiting(true);
    else if (engine::Input::KeyDownThisFrame(engine::Key::Right)) view->KeyPressWaiting(false);
    return;
  }
  // The hit is matched by node name, so renaming either icon node in the scene would disconnect
  // its button here.
  if (engine::Input::PointerDownThisFrame()) {
    if (engine::ui::Graphic* hit = engine::ui::Raycast(engine::Input::PointerPosition())) {
      const std::string& name = hit->GetNode().Name();
      if (view && name == "fighticon") view->RightBtnClick();
      else if (view && name == "jumpicon") view->LeftBtnClick();
    }
  }
  if (engine::Input::KeyDownThisFrame(engine::Key::Left)) {
    if (view) view->LeftBtnClick();
  } else if (engine::Input::KeyDownThisFrame(engine::Key::Right)) {
    if (view) view->RightBtnClick();
  }
  // Time passes only while CanPlayGame holds, so outside demo mode a pause or a flash-run stops
  // the countdown.
  if (MapConfig::Current().IsMiss) {
    passTime += engine::Time::DeltaTime();
    if (IGameView* v = View()) v->CheckTime(totalTime - passTime);
    // Damage equal to the remaining health empties it in one hit. Because autoHit is false, a
    // charged shield or flash-run takes the hit first.
    if (passTime >= totalTime) ByAtk(hp, false, false, false);
  }
}

// ---- Run setup ----

void PlayerCtrl::Init(bool demo) {
  if (engine::Node* body = target.Get()) RagdollPlayer::Build(*body);  // when the game setting asks for the ragdoll figure
  DataMgr& data = DataMgr::Instance();
  isRevi = false;
  playing = demo;
  data.InitGame();

  for (auto& effect : atkEffects)
    if (engine::Node* n = effect.Get()) n->SetActive(false);

  // The callbacks sit in the engine state and can outlive this controller, so they hold a Ref and
  // check it instead of capturing this.
  engine::Ref<PlayerCtrl> self(this);
  PlayerAnimState::OnAnimExit() = [self](const engine::AnimatorStateInfo& s) {
    if (PlayerCtrl* p = self.Get()) p->OnAnimExit(s);
  };
  PlayerAnimState::OnAnimEnter() = [self](const engine::AnimatorStateInfo& s) {
    if (PlayerCtrl* p = self.Get()) p->OnAnimEnter(s);
  };

  if (engine::Scene* scene = GetScene()) mapParent = &scene->CreateNode("MapRoot");

  if (!isInf) {
    const int lvl = level();
    // Level 0 plays the track it was given (tools and tests set levelIDs).
    if (lvl != 0) levelIDs = data.GetMaps(lvl);
    // In infinite mode this block is skipped and limitMapCount stays 0, which is what makes
    // AddMapItem ask for random segments.
    limitMapCount = static_cast<int>(levelIDs.size());
    totalCubeNum = 0;
    for (const auto& id : levelIDs) totalCubeNum += StepCount(id);
    engine::log::Info("totalCubeNum = " + std::to_string(totalCubeNum));
    const auto* row = data.localDataMgr ? data.localDataMgr->GetLevel_MapModelInstance().GetElementById(lvl) : nullptr;
    // The budget is the recent pace times the step count, cut to whole seconds, plus the row's
    // Flashrun. A pace of 0.5 over 31 steps with a Flashrun of 5 gives 15 + 5 = 20. Level 1 and
    // levels without a row keep the totalTime they already have.
    if (row != nullptr && lvl != 1) {
      passSpeed = GetSpeed();
      const int budget = static_cast<int>(passSpeed * static_cast<float>(totalCubeNum)) + row->Flashrun();
      totalTime = static_cast<float>(budget);
      if (budget < 2) {
        engine::log::Warning("速度算法可能有异常 :" + FloatText(totalTime));
        totalTime = 60.f;
      }
    }
    passTime = 0.f;
    if (IGameView* v = View()) v->CheckTime(totalTime - 1.f);
  }

  const int initCount = MapConfig::Current().GameTypeDataCur ? MapConfig::Current().GameTypeDataCur->InitMapCount : 1;
  for (int i = 0; i < initCount; ++i) AddMapItem();

  // Segment keys start at 1, so this is the first one built. ArriveHere runs before curIndex is
  // read, the same order as in OnStepComplete.
  MapItem* first = FindMap(1);
  if (first != nullptr) {
    GetNode().SetPosition(first->GetStartPoint());
    first->ArriveHere();
    if (!IsRede()) inputType = first->GetNpcID(first->curIndex) != first->rightNpcID ? InputType::Jump : InputType::Atk;
    first->ShowLabel();
  }
  ShowNextMapLabel();

  hp = maxHp;
  CheckHP();
  if (engine::Node* sign = hpSign.Get()) sign->SetActive(false);

  matInfos.clear();
  // Remembers the original materials so that CheckColor can put them back when no theme is chosen.
  // Renderers disabled at this moment are left out and will not be recoloured.
  for (engine::render::Renderer* r : GetNode().GetComponentsInChildren<engine::render::Renderer>())
    if (r->Enabled()) matInfos.push_back(MatColorInfo{r->GetMaterial(), engine::Ref<engine::render::Renderer>(r)});

  if (playing) {
    isStartGame = true;
    PressExpected();
  }
}

// Takes the lowest pace from the block of n levels before the current one; the first block reads
// itself. With n = 5, level 12 gives k = 2 and start = 6, so levels 6 to 10 are read, and level 3
// reads 1 to 5. Levels without a stored pace count as 1, and n = 0 reads nothing and returns 1.
float PlayerCtrl::GetSpeed() const {
  const int n = MapConfig::useMaxSpeedLevel;
  const int L = level();
  const int k = n == 0 ? 0 : (L - 1) / n;
  const int start = n * std::max(k - 1, 0) + 1;
  float best = 1.0f;
  for (int lvl = start; lvl < start + n; ++lvl)
    best = std::min(best, engine::Prefs::GetFloat("PassSpeed_" + std::to_string(lvl), 1.0f));
  return best;
}

// ---- Buttons ----

void PlayerCtrl::StartGame() {
  // Must be set before the press, since CanPlayGame would otherwise refuse it.
  isStartGame = true;
  CheckAtk();
}

void PlayerCtrl::StartGame_Jump() {
  isStartGame = true;
  CheckJump();
}

// Only blocks new presses, damage and the countdown; a step already started is not cancelled here.
// Demo mode ignores the flag.
void PlayerCtrl::PauseGame() { isStartGame = false; }

void PlayerCtrl::ContinueGame(bool check) {
  isStartGame = true;
  if (check) CheckAtk();
}

void PlayerCtrl::CheckAtk() { Press(InputType::Atk); }

void PlayerCtrl::CheckJump() { Press(InputType::Jump); }

void PlayerCtrl::Press(InputType button) {
  if (!CanPlayGame()) return;
  // Tested before isHandlePlayer, so a wrong button counts even while a step is moving, whereas a
  // right one is simply dropped then. In miss mode the last argument makes ByAtk report the miss
  // without taking health.
  if (inputType != button) {
    ByAtk(missAtkDamage, false, false, MapConfig::Current().IsMiss);
    if (!playing && outlets::ads) outlets::ads->LogEvent("game_miss", "level", isInf ? -1 : level());
    return;
  }
  if (isHandlePlayer) return;
  // Held until the step completes or ends as a fall; until then further right presses do nothing.
  isHandlePlayer = true;
  SetAnimBool("Idle", false);
  if (!playing) Vibrate();
  if (button == InputType::Jump && IsRede()) StartStep(jumpTime, waitJumpTime);
  else StartStep(moveTime, 0.f);
}

void PlayerCtrl::PressExpected() {
  if (inputType == InputType::Jump) CheckJump();
  else CheckAtk();
}

// ---- The step ----

void PlayerCtrl::StartStep(float movet, float delayt) { StartRoutine(Atk(movet, delayt)); }

// Carries out one step: finds the next cube, moving on to the next segment if needed, waits, plays
// the animation, hits what stands there and starts the move. The routine ends with the tween still
// running, and OnStepComplete does the rest.
engine::Routine PlayerCtrl::Atk(float movet, float delayt) {
  if (hp <= 0.f) {
    EndStepAsFall();
    co_return;
  }
  bool jump = false;
  MapItem* seg = CurMap();
  // Held as a Ref because the cube can be destroyed during the waits below.
  engine::Ref<engine::Node> next(seg ? seg->GetCurCube() : nullptr);
  if (!next) {
    // The current segment is used up, so the player moves on to the next key. If no segment was
    // built under it, the track is finished.
    ++curMapIndex;
    if (sumOfMap < curMapIndex) {
      engine::log::Info("end");
      isHandlePlayer = false;
      if (IGameView* v = View()) v->ShowWin();
      co_return;
    }
    // The jump puts off building and removing segments until after its waits; the other types do
    // both at once, before the cube is looked up.
    if (IsRede()) {
      jump = true;
    } else {
      AddMapItem();
      RemoveMapItem();
    }
    seg = CurMap();
    next = seg ? seg->GetCurCube() : nullptr;
  }
  if (!next) {
    engine::log::Info("next map is null");
    co_return;
  }

  if (jump) {
    if (playing) co_await engine::WaitForSeconds{playintWaitTime};
    // A flash-run skips this pause so that its steps follow without a gap.
    if (waitJumpTime > 0.f && !isRun) co_await engine::WaitForSeconds{waitJumpTime};
    SetAnimInt("Atk", 0);
    SetAnimTrigger("Jump");
    SetAnimBool("Idle", true);
    AddMapItem();
    RemoveMapItem();
  } else {
    if (delayt > 0.f) co_await engine::WaitForSeconds{delayt};
    int index = 0;
    // Draws again until the attack differs from the last one, so none plays twice in a row. The
    // index runs from 1 to 6, matching the six atkEffects slots at index - 1. lastAtkIndex starts
    // at 0, so the first draw is accepted.
    do {
      index = engine::Random::Range(1, 7);
    } while (index == lastAtkIndex);
    lastAtkIndex = index;
    SetAnimInt("Atk", index);
    SetAnimBool("Idle", true);
    PlaySound("So_punch1", 0.15f);
    if (engine::Node* effect = atkEffects[static_cast<std::size_t>(index - 1)].Get()) ShowEffectCopy(*effect);
    if (playing) co_await engine::WaitForSeconds{playintWaitTime};
  }
  if (!next) co_return;  // the cube went away during a wait (scene torn down)

  engine::Node* body = target ? target.Get() : &GetNode();
  glm::vec3 dir = next->Position() - body->Position();
  // Flattened so that the hit pushes along the ground, whatever the height difference between body
  // and cube.
  dir.y = 0.f;
  FaceTowards(next->Position());
  if (MapItem* cur = CurMap()) cur->Hit(next.Get(), dir, hitTime);
  engine::Ref<PlayerCtrl> self(this);
  // Moves the controller's own node, while only the body is turned. The completion callback holds
  // a Ref in case the controller is gone by then.
  engine::Tweens::Move(GetNode(), next->Position(), movet).SetEase(ease).OnComplete([self] {
    if (PlayerCtrl* p = self.Get()) p->OnStepComplete();
  });
}

void PlayerCtrl::OnStepComplete() {
  MapItem* seg = CurMap();
  // Comes first because the cube lookup, the win test and the next expected button below all read
  // the segment's state after arrival.
  if (seg != nullptr) seg->ArriveHere();
  ShowNextMapLabel();

  ++curCubeNum;
  IGameView* view = View();
  if (view) view->SetProcess(curCubeNum, totalCubeNum - 1);
  if (hp <= 0.f) {
    // Health ran out while the step moved: the step ends as a fall and credits nothing; the
    // revive offer or the fail is already under way.
    EndStepAsFall();
    return;
  }
  if (view) {
    if (isInf) {
      totalScore += ccolor;
      view->ShowInfScore(totalScore);
    }
    view->AddScore();
  }

  seg = CurMap();
  const bool hasCube = seg != nullptr && seg->GetCurCube() != nullptr;
  // No cube is left here and no later segment is built: with eight built and curMapIndex 8, 8 < 9
  // means the win.
  if (!hasCube && sumOfMap < curMapIndex + 1) {
    engine::log::Info("end");
    isHandlePlayer = false;
    if (IGameView* v = View()) v->ShowWin();
    return;
  }

  if (isRun) {
    ++runCount;
    // With a limit of 5, counts 1 to 4 each start another step and the fifth completed step ends
    // the run.
    if (runCount < MapConfig::tool_run_max_atkCount) {
      if (hasCube) {
        if (!playing) Vibrate();
        StartStep(moveTime, 0.f);
      } else {
        StartStep(jumpTime, waitJumpTime);
      }
      return;
    }
    EndRun();
    SetAnimBool("Idle", true);
    if (IGameView* v = View()) {
      engine::Ref<PlayerCtrl> self(this);
      v->WaitContinue([self] {
        if (PlayerCtrl* p = self.Get()) {
          // Lifts the hold on enemy attacks that EndRun has just set, once the player continues.
          p->isCanByhurt = true;
          p->CheckAtk();
        }
      });
    }
    if (engine::Node* e = eff_run.Get()) engine::Destroy(*e, 0.01f);
    inputType = CalCurInputType();
    if (playing) PressExpected();
    return;
  }

  inputType = CalCurInputType();
  if (IGameView* v = View()) v->ShowNewUserStep(static_cast<int>(inputType) + 1);
  if (playing) {
    // Has to be cleared before PressExpected, or Press would drop the demo's own press and the run
    // would stop.
    isHandlePlayer = false;
    if (hasCube) engine::log::Info("check atk");
    PressExpected();
    return;
  }
  isHandlePlayer = false;
}

// Clears both isRun and isHandlePlayer, since either one left set would block the player's next
// press. The time scale returns to 1 after CheckRun changed it.
void PlayerCtrl::EndRun() {
  runCount = 0;
  DataMgr::Instance().ResetTool_run();
  if (IGameView* v = View()) v->RefreshTools();
  isRun = false;
  isHandlePlayer = false;
  engine::Time::SetTimeScale(1.f);
  isCanByhurt = false;
}

void PlayerCtrl::EndStepAsFall() {
  if (isRun) {
    EndRun();
    if (IGameView* v = View()) v->WaitContinue(nullptr);  // the play buttons back for the revive
    if (engine::Node* e = eff_run.Get()) engine::Destroy(*e, 0.01f);
  }
  isHandlePlayer = false;
  inputType = CalCurInputType();
}

// While a cube is left, it decides by the NPC at curIndex; otherwise by the first NPC of the next
// segment. An id equal to rightNpcID expects Atk, any other Jump. RedeRuri ignores the ids: Jump
// when the segment is used up, Atk until then. With no next segment the answer is Jump.
PlayerCtrl::InputType PlayerCtrl::CalCurInputType() const {
  const MapItem* seg = CurMap();
  if (seg == nullptr || seg->GetCurCube() == nullptr) {
    if (IsRede()) return InputType::Jump;
    const MapItem* nextSeg = FindMap(curMapIndex + 1);
    if (nextSeg == nullptr) return InputType::Jump;
    return nextSeg->GetNpcID(0) != nextSeg->rightNpcID ? InputType::Jump : InputType::Atk;
  }
  if (IsRede()) return InputType::Atk;
  return seg->GetNpcID(seg->curIndex) != seg->rightNpcID ? InputType::Jump : InputType::Atk;
}

// ---- Damage, tools, revive, death, win ----

void PlayerCtrl::ByAtk(float damage, bool autoHit, bool byEnemyAtk, bool miss) {
  if (damage <= 0.f) return;
  if (!playing && !(isStartGame && hp > 0.f && sumOfMap >= curMapIndex && !isRun)) return;
  DataMgr& data = DataMgr::Instance();
  if (!autoHit) {
    // The shield absorbs one whole hit, whatever its size, and is used up by it.
    if (data.tool_shield && data.sumOfToolShieldRate >= 1.f) {
      data.ResetTool_shield();
      if (engine::Node* shield = eff_shield.Get()) engine::Destroy(*shield);
      eff_shield.Reset();
      if (IGameView* v = View()) {
        v->MissTool(1);
        v->RefreshTools();
      }
      return;
    }
    if (CheckRun()) return;
    if (engine::Node* hurt = eff_byHurt.Get()) {
      // Switched off and on so that the effect starts afresh if an earlier hit left it active.
      hurt->SetActive(false);
      hurt->SetActive(true);
    }
    if (IGameView* v = View()) v->ShowByHurt();
  }
  // A miss is only reported to the screen; health stays as it was.
  if (miss) {
    if (IGameView* v = View()) v->InputMiss();
    return;
  }
  hp = std::max(hp - damage, 0.f);
  CheckHP();
  if (!autoHit) {
    if (IGameView* v = View()) v->ByHurt();
    if (byEnemyAtk && hp > 0.f) {
      SetAnimTrigger("ByHit");
      SetAnimBool("Idle", true);
      if (engine::Node* e = eff_byhit.Get()) ShowEffectCopy(*e);
    }
  }
  if (hp <= 0.f) {
    // The first fall offers a revive and sets reviveCount, so the next one goes straight to
    // ToDied.
    if (reviveCount != 0) {
      ToDied();
    } else {
      reviveCount = 1;
      if (outlets::screens) outlets::screens->OpenRevive_View();
    }
    PlaySound("So_fail2", 1.f);
  }
}

bool PlayerCtrl::CheckRun() {
  DataMgr& data = DataMgr::Instance();
  // Never on a fallen player: the run would wait for steps that cannot start.
  if (!data.tool_run || data.sumOfToolRunRate < 1.f || isRun || hp <= 0.f) return false;
  // Set before the step starts because Atk reads it. If a step is already moving, none is started
  // here: OnStepComplete sees the flag and chains on from it.
  isRun = true;
  if (!isHandlePlayer) StartStep(moveTime, 0.f);
  isCanByhurt = false;
  if (IGameView* v = View()) {
    v->MissTool(2);
    v->RefreshTools();
  }
  engine::Time::SetTimeScale(MapConfig::tool_run_scale);
  return true;
}

void PlayerCtrl::CheckTools() {
  DataMgr& data = DataMgr::Instance();
  // Does nothing while a shield is already shown or its charge is below 1, so repeated calls do
  // not stack effects.
  if (!data.tool_shield || eff_shield || data.sumOfToolShieldRate < 1.f) return;
  auto prefab = engine::Resources::Load<engine::Prefab>("Effect/2222111ShieldPurple");
  engine::Node* shield = engine::Instantiate(prefab, nullptr);
  if (shield == nullptr) {
    engine::log::Error("PlayerCtrl: no shield effect \"Effect/2222111ShieldPurple\"");
    return;
  }
  shield->SetPosition(glm::vec3(0.f));
  engine::Node* body = target ? target.Get() : &GetNode();
  shield->SetParent(body, true);
  // Replaces the offset that came from keeping the world position, and places the shield 0.6 above
  // the body's origin.
  shield->SetLocalPosition(glm::vec3(0.f, 0.6f, 0.f));
  shield->SetActive(true);
  eff_shield = shield;
}

void PlayerCtrl::ReviveGame() {
  // A fall from 0 with maxHp 10 comes back at 5; the cap matters only when maxHp is smaller.
  hp = std::min(hp + 5.f, maxHp);
  CheckHP();
  isRevi = true;
  isCanByhurt = false;
  // When the countdown caused the fall, passTime has already reached totalTime, and without the
  // added seconds the next Update would empty the health again.
  totalTime += 5.f;
  if (IGameView* v = View()) v->ReviveGame(nullptr);
  else isCanByhurt = true;
}

void PlayerCtrl::ToDied() {
  if (IGameView* v = View()) v->ShowFail();
  SetAnimBool("Idle", false);
  SetAnimTrigger("Die");
  PushOver();
}

// Pushes up and backwards: a body facing (0, 0, 1) gets the force (0, 100, -100). A ragdoll figure
// takes the push itself; otherwise the body's rigid body is used, and added if it has none.
void PlayerCtrl::PushOver() {
  engine::Node* body = target.Get();
  if (body == nullptr) return;
  if (RagdollPlayer::PushOver(*body, 100.f * (glm::vec3(0.f, 1.f, 0.f) - body->Forward()))) return;  // ragdoll figure
  auto* rb = body->GetComponent<engine::physics::Rigidbody>();
  if (rb == nullptr) {
    // The figure's own shape, so that it tumbles as a body rather than a point.
    if (body->GetComponent<engine::physics::Collider>() == nullptr) {
      auto& shape = body->AddComponent<engine::physics::CapsuleCollider>();
      shape.SetRadius(0.3f);
      shape.SetHeight(1.6f);
      shape.SetCenter(glm::vec3(0.f, 0.8f, 0.f));
    }
    rb = &body->AddComponent<engine::physics::Rigidbody>();
  }
  rb->AddForce(100.f * (glm::vec3(0.f, 1.f, 0.f) - body->Forward()));
}

// Stores seconds per step for GetSpeed to read in later levels; 24 seconds over 30 steps gives
// 0.8. It is filed under level() as it stands now, so call it before maxLevel is raised.
void PlayerCtrl::OnWin() {
  isStartGame = false;
  const float pace = totalCubeNum > 0 ? passTime / static_cast<float>(totalCubeNum) : 0.f;
  engine::Prefs::SetFloat("PassSpeed_" + std::to_string(level()), pace);
}

void PlayerCtrl::CheckHP() {
  if (engine::ui::Slider* s = sliderHP.Get()) s->GetNode().SetActive(false);
  if (IGameView* v = View()) v->SetBloodProcess(maxHp > 0.f ? hp / maxHp : 0.f);
}

void PlayerCtrl::ShowNextMapLabel() {
  if (MapItem* next = FindMap(curMapIndex + 1)) next->ShowLabel();
}

// ---- Segments ----

void PlayerCtrl::AddMapItem() {
  std::string id;
  if (limitMapCount <= 0) {
    id = DataMgr::Instance().GetInfiniteRandMap();
  } else {
    if (sumOfMap >= limitMapCount) return;
    id = levelIDs[static_cast<std::size_t>(sumOfMap)];
  }
  MapItem* item = CloneItem(id);
  if (item == nullptr) return;
  // sumOfMap is still the count before this segment, so it serves as the zero-based index here and
  // as the key of the previous segment. For the first one, key 0 is missing and null is passed.
  item->Init(sumOfMap, GetMapItem(sumOfMap));
  const float gap = MapConfig::Current().GameTypeDataCur ? MapConfig::Current().GameTypeDataCur->MapDisInteral : 0.f;
  // curDis adds up segment lengths only, and the gaps are added separately. After two segments 10
  // long with a gap of 2, the third lies at 20 + 2 * 2 = 24.
  item->GetNode().SetPosition(glm::vec3(0.f, 0.f, curDis + gap * static_cast<float>(sumOfMap)));
  curDis += item->GetEndPoint().z - item->GetStartPoint().z;
  ++sumOfMap;
  mapDic[sumOfMap] = item;
}

MapItem* PlayerCtrl::CloneItem(const std::string& mapID) {
  const std::string folder = MapConfig::Current().GameTypeDataCur ? MapConfig::Current().GameTypeDataCur->MapFoldName : std::string();
  auto prefab = engine::Resources::Load<engine::Prefab>(folder + "/MapItem" + mapID);
  if (!prefab) prefab = engine::Resources::Load<engine::Prefab>(folder + "/MapItem1");
  if (!prefab) {
    engine::log::Error("PlayerCtrl: no segment \"" + folder + "/MapItem" + mapID + "\" nor \"" + folder + "/MapItem1\"");
    return nullptr;
  }
  engine::Node* node = engine::Instantiate(prefab, mapParent.Get());
  if (node == nullptr) return nullptr;
  MapItem* item = node->GetComponent<MapItem>();
  // A prefab without a MapItem gets one here, so callers receive a usable component whenever the
  // node was built.
  return item != nullptr ? item : &node->AddComponent<MapItem>();
}

MapItem* PlayerCtrl::GetMapItem(int index) {
  auto it = mapDic.find(index);
  const bool missing = it == mapDic.end();
  engine::log::Info("MapItem = " + std::to_string(index) + (missing ? "True" : "False"));
  return missing ? nullptr : it->second.Get();
}

MapItem* PlayerCtrl::FindMap(int index) const {
  auto it = mapDic.find(index);
  return it == mapDic.end() ? nullptr : it->second.Get();
}

// Keeps the segment just left and removes those before it, going down until a key is missing. At
// curMapIndex 5 it starts with key 3; at 2 it starts with key 0 and removes nothing.
void PlayerCtrl::RemoveMapItem() {
  for (int key = curMapIndex - 2;; --key) {
    auto it = mapDic.find(key);
    if (it == mapDic.end() || !it->second) break;
    engine::Destroy(it->second->GetNode());
    mapDic.erase(it);
  }
}

// Without a theme the original materials, the default background and the fog come back; a theme
// replaces the first two and turns the fog off. matInfos is filled by Init, so an earlier call
// cannot recolour the player.
void PlayerCtrl::CheckColor() {
  if (!IsCheckColor) return;
  DataMgr& data = DataMgr::Instance();
  const auto* theme = data.curMatItem;
  std::shared_ptr<engine::Material> role;
  if (theme != nullptr) {
    role = engine::Resources::Load<engine::Material>("Materials/" + theme->role());
    if (!role) engine::log::Error("PlayerCtrl: no material \"Materials/" + theme->role() + "\"");
  }
  for (MatColorInfo& info : matInfos) {
    // If the theme's material failed to load, the renderer keeps the one it has.
    if (engine::render::Renderer* r = info.target.Get()) r->SetMaterial(theme ? (role ? role : r->GetMaterial()) : info.oldMat);
  }
  // The scene's main camera when none was authored (the player prefab cannot name the scene's).
  if (!mCamera) mCamera = engine::Ref<engine::render::Camera>(engine::render::Camera::Main());
  if (engine::render::Camera* cam = mCamera.Get())
    cam->backgroundColor = DataMgr::ConvertHexToRGB(theme ? theme->camera() : std::string("697CFF"));
  for (auto& [key, seg] : mapDic)
    if (MapItem* m = seg.Get()) m->CheckColor();
  engine::render::RenderSettings::Current().fog = theme == nullptr;
  ccolor = data.curMatMap ? data.curMatMap->reward() : 1;
  if (isInf) {
    if (IGameView* v = View()) v->ShowInfReward(ccolor);
  }
}

// ---- Animation hook ----

void PlayerCtrl::OnAnimEnter(const engine::AnimatorStateInfo& stateInfo) {
  // On entering "Idle" the attack number is reset and the body is turned to the coming cube.
  if (!stateInfo.IsName("Idle")) return;
  SetAnimInt("Atk", 0);
  CheckDir();
}

void PlayerCtrl::OnAnimExit(const engine::AnimatorStateInfo&) {}

void PlayerCtrl::CheckDir() {
  if (sumOfMap < curMapIndex) return;
  const MapItem* seg = CurMap();
  engine::Node* cube = seg ? seg->GetCurCube() : nullptr;
  // At the end of a segment the player looks across to the next segment's current cube, if that
  // segment is built.
  if (cube == nullptr) {
    const MapItem* nextSeg = FindMap(curMapIndex + 1);
    cube = nextSeg ? nextSeg->GetCurCube() : nullptr;
  }
  if (cube != nullptr) FaceTowards(cube->Position());
}

void PlayerCtrl::FaceTowards(const glm::vec3& point) {
  engine::Node* body = target ? target.Get() : &GetNode();
  glm::vec3 dir = point - body->Position();
  dir.y = 0.f;
  dir = engine::Normalize(dir);
  // A point straight above or below the body leaves no horizontal direction, so the rotation stays
  // as it was.
  if (dir == glm::vec3(0.f)) return;
  body->SetRotation(engine::LookRotation(dir));
}

// ---- Small helpers ----

void PlayerCtrl::SetAnimBool(const char* name, bool v) {
  if (engine::Animator* a = anim.Get()) a->SetBool(name, v);
}

void PlayerCtrl::SetAnimInt(const char* name, int v) {
  if (engine::Animator* a = anim.Get()) a->SetInteger(name, v);
}

void PlayerCtrl::SetAnimTrigger(const char* name) {
  if (engine::Animator* a = anim.Get()) a->SetTrigger(name);
}

void PlayerCtrl::ShowEffectCopy(engine::Node& effect) {
  if (engine::Node* copy = CloneGameObj(effect)) engine::Destroy(*copy, 0.5f);
}

void PlayerCtrl::Vibrate() {
  if (outlets::vibration) outlets::vibration->vibrate();
}

void PlayerCtrl::PlaySound(const std::string& name, float volume) {
  if (outlets::sound) outlets::sound->PlaySound_Path(name, volume);
}
