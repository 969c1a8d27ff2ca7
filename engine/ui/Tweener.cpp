/*
 * Runs each tweener as a progress factor from 0 to 1, moved by elapsed time over duration, eased,
 * and handed to the subclass's OnUpdate, which writes the blended value to its target. Update
 * picks the clock; Advance waits out the delay, then steps. At an end the style decides whether
 * progress wraps, reflects, or stops and raises onFinished.
 */
#include "engine/ui/Tweener.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineState.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiParts.h"

namespace engine::ui {

namespace {
struct CreationHookPart {
  Tweener::CreationHook hook;
};
Tweener::CreationHook& Hook() { return EngineState::Part<CreationHookPart>().hook; }
}  // namespace

void Tweener::SetCreationHook(CreationHook hook) { Hook() = std::move(hook); }

void Tweener::Awake() {
  if (auto& hook = Hook()) hook(*this);
}

void Tweener::SetTweenFactor(float f) {
  factor_ = std::clamp(f, 0.f, 1.f);
  Sample(factor_);
}

void Tweener::ResetToBeginning() {
  // Makes the next Advance load the full delay again, so the zero set below does not skip the
  // wait.
  started_ = false;
  delayLeft_ = 0.f;
  factor_ = forward_ ? 0.f : 1.f;
  Sample(factor_);
}

void Tweener::Play(bool forward) {
  // Progress is kept: turning round at 0.3 runs back from 0.3.
  forward_ = forward;
  SetEnabled(true);
}

void Tweener::Sample(float factor) { OnUpdate(EaseValue(ease, factor)); }

void Tweener::Update() { Advance(ignoreTimeScale ? Time::UnscaledDeltaTime() : Time::DeltaTime()); }

void Tweener::Advance(float dt) {
  if (!started_) {
    started_ = true;
    delayLeft_ = delay;
  }
  if (delayLeft_ > 0.f) {
    delayLeft_ -= dt;
    if (delayLeft_ > 0.f) return;
    // With 0.01 s of delay left and a 0.03 s frame, 0.02 s goes into the tween.
    dt = -delayLeft_;  // the part of the frame after the delay
    delayLeft_ = 0.f;
  }
  const float step = duration > 0.f ? dt / duration : 1.f;
  float f = factor_ + (forward_ ? step : -step);
  if (duration <= 0.f) f = forward_ ? 1.f : 0.f;

  if (style == Style::Loop) {
    // Keeps the fraction: 1.25 becomes 0.25 and -0.25 becomes 0.75, while exactly 1 stays.
    if (f > 1.f || f < 0.f) f -= std::floor(f);
  } else if (style == Style::PingPong) {
    // Whole there-and-back periods change nothing; dropping them first keeps the folding
    // below to two reflections however long the frame (or short the duration) is.
    if (f > 2.f || f < -2.f) f = std::fmod(f, 2.f);
    // Reflects at the ends: 1.3 becomes 0.7 heading back, -0.2 becomes 0.2 heading forward.
    while (f > 1.f || f < 0.f) {
      if (f > 1.f) {
        f = 2.f - f;
        forward_ = false;
      } else {
        f = -f;
        forward_ = true;
      }
    }
  } else if ((forward_ && f >= 1.f) || (!forward_ && f <= 0.f)) {
    factor_ = forward_ ? 1.f : 0.f;
    Sample(factor_);
    // Switched off before the listeners run, so one that calls Play leaves the tweener running.
    SetEnabled(false);
    onFinished.Invoke();
    return;
  }
  factor_ = f;
  Sample(factor_);
}

void TweenPosition::OnUpdate(float t) { GetNode().SetLocalPosition(from + (to - from) * t); }

void TweenScale::OnUpdate(float t) { GetNode().SetLocalScale(from + (to - from) * t); }

void TweenAlpha::OnUpdate(float t) {
  if (!group_ && !graphic_) {
    const UiParts parts = PartsOf(GetNode());
    group_ = parts.group;
    if (!group_) graphic_ = parts.graphic;
  }
  float a = from + (to - from) * t;
  if (CanvasGroup* g = group_.Get()) {
    g->SetAlpha(a);
  } else if (Graphic* gr = graphic_.Get()) {
    gr->SetAlpha(a);
  }
}

void TweenColor::OnUpdate(float t) {
  if (!graphic_) graphic_ = PartsOf(GetNode()).graphic;
  if (Graphic* g = graphic_.Get()) g->SetColor(from + (to - from) * t);
}

}  // namespace engine::ui
