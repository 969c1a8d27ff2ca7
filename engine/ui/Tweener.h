#pragma once
// Tweener components: animate their own node's position, scale, alpha or colour from `from` to
// `to` over `duration` seconds after `delay`, with an ease and a style (once, loop, ping-pong).
// Enabled means playing: a tweener plays when switched on (SetEnabled(true)) and switches
// itself off when a one-shot play reaches its end. Advanced on scaled game time, or on
// unscaled time with `ignoreTimeScale`.
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

// When the screens play a tweener: never on their own, on select, unselect, click, on the
// screen opening, on refresh.
enum class TweentriggerType { NON = 0, _selected = 1, _unSelect = 2, _onClick = 3, _onOpen = 4, _onRefresh = 5 };

class Tweener : public Component {
 public:
  const char* TypeName() const override { return "Tweener"; }

  enum class Style { Once = 0, Loop = 1, PingPong = 2 };
  enum class Direction { Forward = 0, Reverse = 1 };

  // Progress 0 (from) to 1 (to), before easing.
  float TweenFactor() const { return factor_; }
  void SetTweenFactor(float f);
  Direction PlayDirection() const { return forward_ ? Direction::Forward : Direction::Reverse; }
  // Authored starting direction.
  void SetPlayDirection(Direction d) { forward_ = d == Direction::Forward; }

  // Back to the start of the current direction (from when forward, to when reversed); the
  // delay is waited again at the next play. Does not switch the tweener on.
  void ResetToBeginning();
  // Switch on and play towards `to` (or `from`) from where it is.
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  void Play(bool forward);
  // Play in the other direction.
  void Toggle() { Play(!forward_); }

  // Applies progress `factor` (eased) to the target now.
  void Sample(float factor);
  // Moves the tweener by `dt` seconds (what Update does with the frame's time).
  void Advance(float dt);

  // Called at the creation (Awake) of every tweener, after its authored settings are read;
  // lets the screens attach their helpers (opening and loop players). One hook; none by default
  // and after an engine state reset.
  using CreationHook = std::function<void(Tweener&)>;
  static void SetCreationHook(CreationHook hook);

  void Awake() override;
  void Update() override;

  // Raised when a one-shot play reaches its end.
  UiEvent<> onFinished;

  float duration = 1.f;
  float delay = 0.f;
  Style style = Style::Once;
  Ease ease = Ease::Linear;
  bool ignoreTimeScale = false;
  // Settings for the screens' tween players.
  TweentriggerType triggerType = TweentriggerType::NON;
  int triggerGroup = 0;
  bool isNewLoop = false;      // replayed by the node's loop player
  bool isPlayerPause = false;  // follows the player's pause

 protected:
  // Applies eased progress (0 = from, 1 = to; may overshoot with some eases).
  virtual void OnUpdate(float /*eased*/) {}

 private:
  float factor_ = 0.f;
  bool forward_ = true;
  bool started_ = false;
  float delayLeft_ = 0.f;
};

// Local position (for UI nodes: the anchored position).
class TweenPosition : public Tweener {
 public:
  const char* TypeName() const override { return "TweenPosition"; }
  glm::vec3 from{0.f};
  glm::vec3 to{0.f};

 protected:
  void OnUpdate(float eased) override;
};

// Local scale.
class TweenScale : public Tweener {
 public:
  const char* TypeName() const override { return "TweenScale"; }
  glm::vec3 from{1.f};
  glm::vec3 to{1.f};

 protected:
  void OnUpdate(float eased) override;
};

class CanvasGroup;
class Graphic;

// Alpha of the node's group when it has one, else of its graphic's colour. The target is
// found at the first sample and kept while it lives; once it is destroyed the next sample
// looks again.
class TweenAlpha : public Tweener {
 public:
  const char* TypeName() const override { return "TweenAlpha"; }
  float from = 1.f;
  float to = 1.f;

 protected:
  void OnUpdate(float eased) override;

 private:
  Ref<CanvasGroup> group_;
  Ref<Graphic> graphic_;
};

// Colour of the node's graphic (found and kept as TweenAlpha keeps its target).
class TweenColor : public Tweener {
 public:
  const char* TypeName() const override { return "TweenColor"; }
  glm::vec4 from{1.f};
  glm::vec4 to{1.f};

 protected:
  void OnUpdate(float eased) override;

 private:
  Ref<Graphic> graphic_;
};

}  // namespace engine::ui

// The trigger enum as the screens name it.
using TweentriggerType = engine::ui::TweentriggerType;
