#pragma once
// Helpers the layouts use to play the UI toolkit's tweeners in groups, in loops and on
// opening, plus a few effect utilities. None of them has an error path: absent targets are
// skipped.
#include <any>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/ui/Tweener.h"

enum class TweenElementInitType { Stop = 1, Play = 2, Reset = 3, PlayForward = 4 };

// Plays the tweeners of a node tree by trigger type and group.
class TweenElement {
 public:
  using Type = engine::ui::TweentriggerType;

  // Collects the tweeners of mMain and its descendants; then resets them (isReset), plays them
  // forward from the start (isForward) or plays them in reverse.
  TweenElement(engine::Node& mMain, Type mType, bool isReset, bool isForward, int mGroup);
  // Collects as above; PlayForward plays forward from where they are, Stop switches them off.
  TweenElement(engine::Node& mMain, Type mType, TweenElementInitType mInitType, int mGroup);

  void ResetTween(Type mType);
  void ResetTween(Type mType, int mGroup);
  void PlayAsType(Type mType, int mGroup);
  void PlayReverseAsType(Type mType, bool isReset, int mGroup);
  void PlayForwardAsType(Type mType, int mGroup);
  void StopTween(Type mType, int mGroup);
  void StopTweenAll();
  // Empties the list (returns none).
  TweenElement* DoClear();
  // PlayAsType, then empties the list (returns none).
  TweenElement* DoClear(Type mType, int mGroup);

  std::vector<engine::Ref<engine::ui::Tweener>> listTween;
  engine::Ref<engine::Node> mMain;

 private:
  void Collect(engine::Node& root);
  template <class F>
  void ForMatching(Type mType, int mGroup, F&& f);
};

// Replays the loop-flagged tweeners of its own node together, once per period equal to the sum
// of their delays (every frame when that sum is 0), while the node is active.
class TweenLoop : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "TweenLoop"; }
  const char* TypeName() const override { return ClassName(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  std::vector<engine::Ref<engine::ui::Tweener>> tweens;
  float mLoopTime = 0.f;

 private:
  engine::Routine Replay(float t);
};

// Replays one tweener from its start every time its node is shown.
class TweenOpen : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "TweenOpen"; }
  const char* TypeName() const override { return ClassName(); }

  void InitTween(engine::ui::Tweener& m);
  void AddPlayerPause() { isPausePlayer = true; }
  // value: a boxed bool; true switches the tweener off, false plays it forward. Nothing while
  // the node is inactive or the value is not a bool.
  void e_PausePlayer(const std::any& value);
  void OnEnable() override;

  engine::Ref<engine::ui::Tweener> tween;
  bool isPausePlayer = false;
};

// Points its node's position tweener at a target node: at the first frame it leaves a marker
// node at the target's world position under its own node's parent and tweens to it.
class TweenMoveItem : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "TweenMoveItem"; }
  const char* TypeName() const override { return ClassName(); }
  void Start() override;

  engine::Ref<engine::Node> target;
};

// Scales the depth of its direct children against the scale each had when recorded.
class ParticleRootScale : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "ParticleRootScale"; }
  const char* TypeName() const override { return ClassName(); }

  // Records the local scale of every direct child.
  void Init();
  // Each recorded child's local scale = (x, y, z × scale) of its recorded scale.
  void SetScaleZ(float scale);

  // Each direct child (as recorded) with its local scale then.
  std::vector<std::pair<engine::Ref<engine::Node>, glm::vec3>> mParticlScales;
};

// A state hook: entering its state sets the animator's int "State" to 0.
class GameSucessAni : public engine::StateBehaviour {
 public:
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

// Fires an animator trigger by name (bound to buttons in a layout).
class Demo_control : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "Demo_control"; }
  const char* TypeName() const override { return ClassName(); }

  void on_btn_click(const std::string& triger_name);

  engine::Ref<engine::Animator> anim;
};

// The creation hook for every tweener: an opening tweener gets a TweenOpen (and its pause
// flag), a loop-flagged one a TweenLoop on its node when there is none yet.
void AttachTweenHelpers(engine::ui::Tweener& tweener);
