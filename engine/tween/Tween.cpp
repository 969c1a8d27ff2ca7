/*
 * Builds tweens and lets callers adjust, stop and count them, while TweenSystem holds the list and
 * advances it. A call such as Move wraps a getter and a setter through To, which fills a state
 * from Make and queues it with Add. The returned handle shares that state with the list, so
 * chained setters change a tween that is already queued. Ending a tween only marks it done and it
 * may stay listed for a while, which is why the loops here test done.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Node.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

// A tween without a target counts as alive; one whose target had no life block counts as dead.
bool detail::TweenData::TargetAlive() const {
  return !hasTarget || (life && life->alive);
}

Tween& Tween::SetEase(Ease ease) {
  // Also works in mid-run: the next step applies the new curve to the same elapsed time, so the
  // value can jump.
  if (data_) data_->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  // Once started, the delay has been spent and a change is ignored.
  if (data_ && !data_->started) data_->delay = seconds > 0.f ? seconds : 0.f;
  return *this;
}

Tween& Tween::OnComplete(InlineFunction<void(), detail::kCallbackBytes> callback) {
  // A callback set after the end would never run, so it is dropped.
  if (data_ && !data_->done) data_->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
  if (data_) data_->unscaled = unscaled;
  return *this;
}

void Tween::Kill(bool complete) {
  if (data_) TweenSystem::Finish(*data_, complete);
}

// The target is tested too, because a tween with a destroyed target is not marked done until the
// next tick reaches it.
bool Tween::IsActive() const { return data_ && !data_->done && data_->TargetAlive(); }
bool Tween::IsComplete() const { return data_ && data_->completed; }
float Tween::Duration() const { return data_ ? data_->duration : 0.f; }
float Tween::Delay() const { return data_ ? data_->delay : 0.f; }
Ease Tween::GetEase() const { return data_ ? data_->ease : Ease::Linear; }

std::shared_ptr<detail::TweenData> Tweens::Make(const Object* target, float duration) {
  // Acquire returns a blank state, new or reused, so only the fields that differ from the defaults
  // are set here.
  auto data = TweenSystem::Acquire();
  data->target = target;
  if (target) {
    data->hasTarget = true;
    data->life = target->LifeBlock();
  }
  // A zero duration counts as full progress, so the tween ends on its first step after the delay.
  data->duration = duration > 0.f ? duration : 0.f;
  return data;
}

Tween Tweens::Add(std::shared_ptr<detail::TweenData> data) {
  // Passes a copy, so list and handle both own the state; while a handle holds it, it is not
  // recycled.
  TweenSystem::Add(data);
  return Tween(std::move(data));
}

Tween Tweens::Move(Node& node, const glm::vec3& end, float duration) {
  // The raw pointer is also passed as the target, and the liveness test on it guards the getter
  // and setter calls.
  Node* n = &node;
  return To<glm::vec3>(
      n, [n] { return n->Position(); }, [n](const glm::vec3& v) { n->SetPosition(v); }, end, duration);
}

Tween Tweens::LocalMove(Node& node, const glm::vec3& end, float duration) {
  Node* n = &node;
  return To<glm::vec3>(
      n, [n] { return n->LocalPosition(); }, [n](const glm::vec3& v) { n->SetLocalPosition(v); }, end, duration);
}

namespace {
// One local axis (0 = x, 1 = y), leaving the others as they are at each step.
Tween LocalMoveAxis(Node& node, int axis, float end, float duration) {
  Node* n = &node;
  return Tweens::To<float>(
      n, [n, axis] { return n->LocalPosition()[axis]; },
      [n, axis](const float& v) {
        // Reading the position afresh lets an x tween and a y tween run on one node without
        // undoing each other.
        glm::vec3 p = n->LocalPosition();
        p[axis] = v;
        n->SetLocalPosition(p);
      },
      end, duration);
}
}  // namespace

Tween Tweens::LocalMoveX(Node& node, float end, float duration) { return LocalMoveAxis(node, 0, end, duration); }
Tween Tweens::LocalMoveY(Node& node, float end, float duration) { return LocalMoveAxis(node, 1, end, duration); }

Tween Tweens::Scale(Node& node, const glm::vec3& end, float duration) {
  Node* n = &node;
  return To<glm::vec3>(
      n, [n] { return n->LocalScale(); }, [n](const glm::vec3& v) { n->SetLocalScale(v); }, end, duration);
}

int Tweens::Kill(const Object& target, bool complete) {
  // Collected first: completion callbacks may add tweens (for this target too) that must survive.
  // The collection goes on a stack the system keeps: a callback's own Kill pushes above it.
  std::vector<std::shared_ptr<detail::TweenData>>& hit = TweenSystem::KillStack();
  // Entries below this index belong to outer Kill calls still in progress.
  const std::size_t from = hit.size();
  for (const auto& t : TweenSystem::Running()) {
    if (!t->done && t->target == &target) hit.push_back(t);
  }
  const std::size_t to = hit.size();
  struct Pop {
    std::vector<std::shared_ptr<detail::TweenData>>& stack;
    std::size_t from;
    // Cuts the stack back to this call's base even when a callback throws, releasing the held
    // tweens.
    ~Pop() { stack.resize(from); }
  } pop{hit, from};
  for (std::size_t i = from; i < to; ++i) {
    // Read by index and held: a nested Kill may grow (reallocate) the stack.
    std::shared_ptr<detail::TweenData> t = hit[i];
    // Finish does nothing for a tween that an earlier callback already ended; the returned count
    // still includes it.
    TweenSystem::Finish(*t, complete);
  }
  return static_cast<int>(to - from);
}

int Tweens::CountOf(const Object& target) {
  int n = 0;
  for (const auto& t : TweenSystem::Running()) {
    // Liveness matters beside the address, since a new object may occupy the place of a destroyed
    // one whose tween is still listed.
    if (!t->done && t->target == &target && t->TargetAlive()) ++n;
  }
  return n;
}

// Clear also drops the completion callbacks, so handles still held read as ended but not complete.
void Tweens::KillAll() { TweenSystem::Clear(); }

int Tweens::ActiveCount() {
  int n = 0;
  for (const auto& t : TweenSystem::Running()) {
    if (!t->done && t->TargetAlive()) ++n;
  }
  return n;
}

}  // namespace engine
