#include "engine/tween/TweenSystem.h"
#include "engine/core/EngineState.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

struct State {
  std::vector<std::shared_ptr<detail::TweenData>> tweens;
  std::vector<std::shared_ptr<detail::TweenData>> killStack;
  bool ticking = false;
  // Some tween on the list has ended since the last compaction.
  bool ended = false;
};

State& Tweening() { return EngineState::Part<State>(); }

// Marks a tween finished; the next compaction takes it off the list.
void End(detail::TweenData& t) {
  t.done = true;
  Tweening().ended = true;
}

void Begin(detail::TweenData& t) {
  t.started = true;
  if (t.drive) t.drive(true, 0.f);
}

void Complete(detail::TweenData& t) {
  End(t);
  t.completed = true;
  // Moved out first: the callback may replace it or start tweens that grow the list.
  auto callback = std::move(t.onComplete);
  t.onComplete = nullptr;
  if (callback) callback();
}

// Takes finished tweens off the list; a handle still held keeps its own (it reads as finished).
void Compact(State& s) {
  s.ended = false;
  auto& v = s.tweens;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i]->done) {
      if (kept != i) v[kept] = std::move(v[i]);
      ++kept;
      continue;
    }
    v[i].reset();
  }
  v.resize(kept);
}

}  // namespace

namespace {
// Sets the ticking flag for its life, also when a callback throws.
struct TickingGuard {
  bool& flag;
  explicit TickingGuard(bool& f) : flag(f) { flag = true; }
  ~TickingGuard() { flag = false; }
  TickingGuard(const TickingGuard&) = delete;
  TickingGuard& operator=(const TickingGuard&) = delete;
};

void Advance(detail::TweenData& t, float scaledDt) {
  float step = t.unscaled ? Time::UnscaledDeltaTime() : scaledDt;
  if (!t.started) {
    t.waited += step;
    if (t.waited < t.delay) return;
    step = t.waited - t.delay;
    Begin(t);
  }
  t.elapsed += step;
  const float progress = t.duration > 0.f ? std::min(t.elapsed / t.duration, 1.f) : 1.f;
  if (t.drive) t.drive(false, EaseValue(t.ease, progress));
  if (progress >= 1.f && !t.done) Complete(t);
}
}  // namespace

void TweenSystem::Tick(float scaledDt) {
  State& s = Tweening();
  {
    TickingGuard ticking(s.ticking);
    // Tweens added by callbacks during this pass wait for the next one.
    const std::size_t count = s.tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
      // The list owns the tween until the compaction below, even if callbacks grow the list.
      detail::TweenData* t = s.tweens[i].get();
      if (t->done) continue;
      if (!t->TargetAlive()) {
        End(*t);  // target gone: end quietly
        continue;
      }
      // A throwing setter or completion ends its own tween (logged); the others go on.
      try {
        Advance(*t, scaledDt);
      } catch (const std::exception& e) {
        End(*t);
        log::Error(std::string("Tween failed: ") + e.what());
      } catch (...) {
        End(*t);
        log::Error("Tween failed: unknown exception");
      }
    }
  }
  if (s.ended) Compact(s);
}

void TweenSystem::Add(std::shared_ptr<detail::TweenData> tween) { Tweening().tweens.push_back(std::move(tween)); }

const std::vector<std::shared_ptr<detail::TweenData>>& TweenSystem::Running() { return Tweening().tweens; }

void TweenSystem::Finish(detail::TweenData& t, bool complete) {
  if (t.done) return;
  if (!complete || !t.TargetAlive()) {
    End(t);  // released by the next pass; the setter may be the caller
    t.onComplete = nullptr;
    return;
  }
  if (!t.started) Begin(t);
  if (t.drive) t.drive(false, EaseValue(t.ease, 1.f));
  if (!t.done) Complete(t);
}

void TweenSystem::Clear() {
  State& s = Tweening();
  for (auto& t : s.tweens) {
    End(*t);
    t->onComplete = nullptr;
  }
  if (!s.ticking) Compact(s);
}

std::shared_ptr<detail::TweenData> TweenSystem::Acquire() {
  // On pooled memory: tweens are started and ended all the time.
  return std::allocate_shared<detail::TweenData>(PoolAllocator<detail::TweenData>{});
}

std::vector<std::shared_ptr<detail::TweenData>>& TweenSystem::KillStack() { return Tweening().killStack; }

}  // namespace engine
