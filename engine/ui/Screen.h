#pragma once
// Size of the screen in pixels. Front ends set it from the window; headless runs and tests
// set it by hand. Screen points have their origin at the bottom-left corner, +y up.
#include <glm/vec2.hpp>

namespace engine {

class Screen {
 public:
  static int Width() { return width_; }
  static int Height() { return height_; }
  static glm::vec2 Size() { return {static_cast<float>(width_), static_cast<float>(height_)}; }
  // Sizes below one pixel are taken as one.
  static void SetSize(int width, int height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
  }

 private:
  static inline int width_ = 1080;
  static inline int height_ = 1920;
};

}  // namespace engine
