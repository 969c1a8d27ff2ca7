#pragma once
// Size of the screen in pixels. Front ends set it from the window; headless runs and tests
// set it by hand. Screen points have their origin at the bottom-left corner, +y up.
#include <glm/vec2.hpp>

namespace engine {

class Screen {
 public:
  static int Width();
  static int Height();
  static glm::vec2 Size() { return {static_cast<float>(Width()), static_cast<float>(Height())}; }
  // Sizes below one pixel are taken as one.
  static void SetSize(int width, int height);
};

}  // namespace engine
