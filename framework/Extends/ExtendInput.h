#pragma once
// A switchable view of the first touch on the screen. The screen layer turns it off while a
// message box is open, so touches meant for the box do not reach the game.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Orvex::Extends {

class ExtendInput {
 public:
  // The switch: a part of the engine state (on after a reset).
  static bool& Enabled();

  // Enabled, a touch exists and the first touch began this frame.
  static bool isPressBegin();
  // Enabled, a touch exists and the first touch moved, stayed or ended this frame.
  static bool IsPress();
  // The first touch's screen position as (x, y, 0) when enabled and touched; else zero.
  static glm::vec3 GetPressPos();
  // The first touch's movement since the previous frame; zero without a touch. Ignores Enabled.
  static glm::vec2 GetMovePos();
};

}  // namespace Orvex::Extends
