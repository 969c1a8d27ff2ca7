#pragma once
// Advances every enabled animator's state machine; called by the frame loop once per frame.
namespace engine {

class Animator;

struct AnimatorSystem {
  static void Tick(float scaledDt);

  // Animators enabled on active nodes (kept by Animator itself).
  static void Add(Animator& animator);
  static void Remove(Animator& animator);
  static int Count();
};
}  // namespace engine
