#pragma once
// Advances every enabled animator's state machine; called by the frame loop once per frame.
namespace engine {
struct AnimatorSystem {
  static void Tick(float scaledDt);
};
}  // namespace engine
