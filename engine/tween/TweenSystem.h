#pragma once
// Advances every running tween; called by the frame loop once per frame.
#include <memory>
#include <vector>

namespace engine {
namespace detail {
struct TweenData;
}

struct TweenSystem {
  // A setter or completion that throws ends its own tween, logged as an error; the pass goes on.
  static void Tick(float scaledDt);

  // The tween list, for the Tweens front (engine/tween/Tween.h).
  static void Add(std::shared_ptr<detail::TweenData> tween);
  static const std::vector<std::shared_ptr<detail::TweenData>>& Running();
  // Ends a tween, optionally jumping to its end value and running its callback first.
  static void Finish(detail::TweenData& tween, bool complete);
  // Drops every tween (no callbacks).
  static void Clear();
  // A blank tween.
  static std::shared_ptr<detail::TweenData> Acquire();
  // Scratch stack for Tweens::Kill's collections (kept with its capacity).
  static std::vector<std::shared_ptr<detail::TweenData>>& KillStack();
};
}  // namespace engine
