/*
 * Drives an enemy through two routines. ReadyAtk faces it and starts LoopAtk, which damages the
 * player on a timer while play is possible; ReadyByHit starts ByHit, which ends that loop by name
 * and plays the knock-away. A pickup skips both and switches on the flash-run through DataMgr
 * instead.
 */
#include "game/play/NpcItem.h"

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/EngineState.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"
#include "engine/ui/Tweener.h"
#include "game/DataMgr.h"
#include "game/MapConfig.h"
#include "game/play/PlayerCtrl.h"

namespace {

// Turns `node` so that its forward axis is `dir` (left alone for a zero direction).
void SetForward(engine::Node& node, const glm::vec3& dir);

// The tweeners of `node` and its subtree, inactive ones too, depth-first (as
// GetComponentsInChildren lists them).
void CollectTweeners(const engine::Node& node, std::vector<engine::ui::Tweener*>& out) {
  for (const auto& c : node.Components())
    if (auto* t = dynamic_cast<engine::ui::Tweener*>(c.get())) out.push_back(t);
  for (const auto& child : node.Children()) CollectTweeners(*child, out);
}

}  // namespace

engine::Animator* NpcItem::anim() {
  if (!_animLooked) {
    // Set even when nothing is found, so a figure without an animator is not searched again on
    // each attack.
    _animLooked = true;
    _anim = GetNode().GetComponentInChildren<engine::Animator>(true);
  }
  return _anim.Get();
}

PlayerCtrl* NpcItem::player() { return DataMgr::Instance().player.Get(); }

void NpcItem::ReadyAtk() {
  if (isTool) return;
  if (PlayerCtrl* p = player()) {
    const glm::vec3 toward = engine::Normalize(p->GetNode().Position() - GetNode().Position());
    // The direction is negated and its height dropped: with the player toward -z the enemy faces
    // +z and stays upright.
    SetForward(GetNode(), glm::vec3(-toward.x, 0.f, -toward.z));
  }
  StartRoutine(LoopAtk(), kLoopName);
}

void NpcItem::ReadyByHit(float delay, const glm::vec3& dir) {
  if (isTool) {
    DataMgr& data = DataMgr::Instance();
    data.tool_run = true;
    data.sumOfToolRunRate = 1.f;
    if (PlayerCtrl* p = player()) p->CheckRun();
    // This component goes with its node, so nothing of it may be used after this call.
    engine::DestroyImmediate(GetNode());
    return;
  }
  StartRoutine(ByHit(delay, dir));
}

engine::Routine NpcItem::LoopAtk() {
  for (;;) {
    if (isTool) co_return;
    while (PlayerCtrl* p = player()) {
      if (p->CanPlayGame()) break;
      co_await engine::NextFrame{};
    }
    // atked changes only when an attack lands, so with the default values attacks come about 0.5
    // s, 1.5 s and 2.5 s after play becomes possible.
    const float wait = atked ? atkInteral_Last : atkInteral;
    co_await engine::WaitForSeconds{wait};
    // Looked up again because the player or the run's state may have changed during the wait.
    PlayerCtrl* p = player();
    if (p != nullptr && p->CanPlayGame() && p->isCanByhurt && !p->playing) {
      if (engine::Animator* a = anim()) a->SetInteger("Atk", engine::Random::Range(1, 7));
      p->ByAtk(damage, false, MapConfig::Current().IsMiss, false);
      atked = true;
    }
  }
}

namespace {
struct KnockAwayList {
  std::vector<engine::ui::Tweener*> tweeners;
};
}  // namespace

void NpcItem::Awake() {
  std::vector<engine::ui::Tweener*>& list = engine::EngineState::Part<KnockAwayList>().tweeners;
  if (list.capacity() == 0) list.reserve(16);
}

// dir is taken by value since the routine outlives the caller's argument once it waits.
engine::Routine NpcItem::ByHit(float delay, glm::vec3 dir) {
  co_await engine::WaitForSeconds{delay};
  // The loop runs on through the delay, so an attack can still land before this point.
  StopRoutine(kLoopName);
  SetForward(GetNode(), dir);
  // Gathered first, then played; the list's storage is kept from one knock-away to the next.
  std::vector<engine::ui::Tweener*>& spare = engine::EngineState::Part<KnockAwayList>().tweeners;
  std::vector<engine::ui::Tweener*> tweeners = std::move(spare);  // a nested call starts empty
  tweeners.clear();
  CollectTweeners(GetNode(), tweeners);
  for (engine::ui::Tweener* t : tweeners) {
    t->SetEnabled(true);
    t->ResetToBeginning();
  }
  spare = std::move(tweeners);
  engine::Destroy(GetNode(), 5.f);
}

void NpcAnimState::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) {
  if (state.IsName("Idle")) animator.SetInteger("Atk", 0);
}

namespace {

// Only a zero vector is skipped; height is kept, so a caller that wants no tilt clears y first, as
// ReadyAtk does.
void SetForward(engine::Node& node, const glm::vec3& dir) {
  const glm::vec3 flat = engine::Normalize(dir);
  if (flat == glm::vec3(0.f)) return;
  node.SetRotation(engine::LookRotation(flat));
}

}  // namespace
