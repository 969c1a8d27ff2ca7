/*
 * Drives sets of tweeners from code and adds small helper components around them. TweenElement
 * collects the tweeners under a node once and then resets, plays or stops those that match a type
 * and group. TweenLoop replays the loop-flagged tweeners of its node, and TweenOpen restarts one
 * tweener on each enable; AttachTweenHelpers adds them where a new tweener asks for it. The
 * remaining classes set a tween's end point, scale child nodes and pass values to an animator.
 */
#include "screens/TweenHelpers.h"

#include <any>

#include "engine/core/Scene.h"

using engine::ui::Tweener;

// ---- TweenElement

TweenElement::TweenElement(engine::Node& main, Type mType, bool isReset, bool isForward, int mGroup) : mMain(main) {
  Collect(main);
  // isReset wins over isForward, and group 0 then means every group of the type; in the play
  // branches 0 matches only group 0.
  if (isReset) {
    if (mGroup != 0) {
      ResetTween(mType, mGroup);
    } else {
      ResetTween(mType);
    }
  } else if (isForward) {
    PlayAsType(mType, mGroup);
  } else {
    PlayReverseAsType(mType, false, mGroup);
  }
}

TweenElement::TweenElement(engine::Node& main, Type mType, TweenElementInitType mInitType, int mGroup) : mMain(main) {
  Collect(main);
  if (mInitType == TweenElementInitType::PlayForward) {
    PlayForwardAsType(mType, mGroup);
  } else if (mInitType == TweenElementInitType::Stop) {
    StopTween(mType, mGroup);
  }
}

void TweenElement::Collect(engine::Node& root) {
  for (Tweener* t : root.GetComponentsInChildren<Tweener>(true)) listTween.emplace_back(t);
}

template <class F>
void TweenElement::ForMatching(Type mType, int mGroup, F&& f) {
  for (auto& ref : listTween) {
    // A tweener may have been destroyed since Collect, so the reference is resolved again on each
    // pass.
    Tweener* t = ref.Get();
    if (t != nullptr && t->triggerType == mType && t->triggerGroup == mGroup) f(*t);
  }
}

void TweenElement::ResetTween(Type mType) {
  for (auto& ref : listTween) {
    if (Tweener* t = ref.Get(); t != nullptr && t->triggerType == mType) t->ResetToBeginning();
  }
}

void TweenElement::ResetTween(Type mType, int mGroup) {
  ForMatching(mType, mGroup, [](Tweener& t) { t.ResetToBeginning(); });
}

void TweenElement::PlayAsType(Type mType, int mGroup) {
  ForMatching(mType, mGroup, [](Tweener& t) {
    t.ResetToBeginning();
    t.PlayForward();
  });
}

void TweenElement::PlayReverseAsType(Type mType, bool isReset, int mGroup) {
  ForMatching(mType, mGroup, [isReset](Tweener& t) {
    if (isReset) t.ResetToBeginning();
    t.PlayReverse();
  });
}

// Unlike PlayAsType, this does not rewind first, so a half-played tween goes on from where it
// stands.
void TweenElement::PlayForwardAsType(Type mType, int mGroup) {
  ForMatching(mType, mGroup, [](Tweener& t) { t.PlayForward(); });
}

void TweenElement::StopTween(Type mType, int mGroup) {
  ForMatching(mType, mGroup, [](Tweener& t) { t.SetEnabled(false); });
}

void TweenElement::StopTweenAll() {
  for (auto& ref : listTween) {
    if (Tweener* t = ref.Get()) t->SetEnabled(false);
  }
}

TweenElement* TweenElement::DoClear() {
  listTween.clear();
  // The result is null so that a caller can clear its own pointer in the same statement; the
  // object itself is not deleted here.
  return nullptr;
}

TweenElement* TweenElement::DoClear(Type mType, int mGroup) {
  PlayAsType(mType, mGroup);
  listTween.clear();
  return nullptr;
}

// ---- TweenLoop

void TweenLoop::Awake() {
  tweens.clear();
  mLoopTime = 0.f;
  for (Tweener* t : GetNode().GetComponents<Tweener>()) {
    tweens.emplace_back(t);
    // The delays add up: two loop tweeners with 0.5 and 1.5 are replayed together after a wait of
    // 2 seconds.
    if (t->isNewLoop) mLoopTime += t->delay;
  }
}

void TweenLoop::OnEnable() { StartRoutine(Replay(mLoopTime), "TweenLoop"); }

void TweenLoop::OnDisable() { StopRoutine("TweenLoop"); }

engine::Routine TweenLoop::Replay(float t) {
  while (GetNode().ActiveInHierarchy()) {
    if (t > 0.f) {
      co_await engine::WaitForSeconds{t};
    } else {
      // With no positive wait the loop still has to suspend once per round, or it would never hand
      // control back.
      co_await engine::NextFrame{};
    }
    for (auto& ref : tweens) {
      Tweener* tw = ref.Get();
      if (tw == nullptr || !tw->isNewLoop) continue;
      tw->ResetToBeginning();
      tw->PlayForward();
    }
  }
}

// ---- TweenOpen

void TweenOpen::InitTween(Tweener& m) {
  tween = &m;
  m.ResetToBeginning();
  m.PlayForward();
}

void TweenOpen::OnEnable() {
  if (Tweener* t = tween.Get()) {
    t->ResetToBeginning();
    t->PlayForward();
  }
}

void TweenOpen::e_PausePlayer(const std::any& value) {
  if (!GetNode().ActiveInHierarchy()) return;
  // The pointer form of any_cast gives null for another type instead of throwing, so such a value
  // is ignored below.
  const bool* paused = std::any_cast<bool>(&value);
  Tweener* t = tween.Get();
  if (paused == nullptr || t == nullptr) return;
  if (*paused) {
    t->SetEnabled(false);
  } else {
    t->PlayForward();
  }
}

// ---- TweenMoveItem

void TweenMoveItem::Start() {
  auto* mover = GetComponent<engine::ui::TweenPosition>();
  if (!target || mover == nullptr) return;
  engine::Scene* scene = GetScene();
  if (scene == nullptr) return;
  // The marker shares the mover's parent, so its local position is the target's place in the space
  // the tween uses.
  engine::Node& marker = scene->CreateNode(GetNode().Name() + "_target", GetNode().Parent());
  marker.SetLocalScale({1.f, 1.f, 1.f});
  marker.SetPosition(target->Position());
  mover->to = marker.LocalPosition();
}

// ---- ParticleRootScale

void ParticleRootScale::Init() {
  mParticlScales.clear();
  for (const auto& child : GetNode().Children()) {
    mParticlScales.emplace_back(engine::Ref<engine::Node>(child.get()), child->LocalScale());
  }
}

void ParticleRootScale::SetScaleZ(float scale) {
  for (auto& [child, recorded] : mParticlScales) {
    if (engine::Node* n = child.Get()) {
      // Scaling starts from the recorded value, so calls do not build up: a recorded z of 2 with
      // scale 0.5 gives 1, however often it is set.
      const glm::vec3& s = recorded;
      n->SetLocalScale({s.x, s.y, s.z * scale});
    }
  }
}

// ---- GameSucessAni, Demo_control

void GameSucessAni::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&) {
  animator.SetInteger("State", 0);
}

void Demo_control::on_btn_click(const std::string& triger_name) {
  if (engine::Animator* a = anim.Get()) a->SetTrigger(triger_name);
}

// ---- creation hook

void AttachTweenHelpers(Tweener& tweener) {
  engine::Node& node = tweener.GetNode();
  if (tweener.triggerType == engine::ui::TweentriggerType::_onOpen) {
    TweenOpen& open = node.AddComponent<TweenOpen>();
    open.InitTween(tweener);
    if (tweener.isPlayerPause) open.AddPlayerPause();
  }
  // One TweenLoop serves all the tweeners it found on the node, so a second loop-flagged tweener
  // must not add another; TweenOpen holds a single tween and is added per tweener.
  if (tweener.isNewLoop && node.GetComponent<TweenLoop>() == nullptr) node.AddComponent<TweenLoop>();
}
