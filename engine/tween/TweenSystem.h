#pragma once
// Advances every running tween; called by the frame loop once per frame.
namespace engine {
struct TweenSystem {
  static void Tick(float scaledDt);
};
}  // namespace engine
