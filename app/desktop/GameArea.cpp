/*
 * Both fits clamp their inputs to at least one pixel, shrink the area on the side that has room to
 * spare, then centre it.
 */
#include "app/desktop/GameArea.h"

#include <algorithm>
#include <cmath>

namespace stepfight::desktop {

GameArea FitGameArea(glm::ivec2 frame) {
  frame = glm::max(frame, glm::ivec2(1));
  const float w = static_cast<float>(frame.x), h = static_cast<float>(frame.y);
  GameArea a;
  a.size = frame;
  // A 1920x1080 frame exceeds 607.5, so the width rounds to 608 and the origin becomes (656, 0).
  if (w > h * kWidestAspect) {
    a.size.x = std::clamp(static_cast<int>(std::lround(h * kWidestAspect)), 1, frame.x);
  } else if (w < h * kNarrowestAspect) {
    a.size.y = std::clamp(static_cast<int>(std::lround(w / kNarrowestAspect)), 1, frame.y);
  }
  // Integer division leaves an odd spare pixel to the right or top bar.
  a.origin = (frame - a.size) / 2;
  a.screen = a.size;
  return a;
}

GameArea FitScreenArea(glm::ivec2 frame, glm::ivec2 screen) {
  frame = glm::max(frame, glm::ivec2(1));
  screen = glm::max(screen, glm::ivec2(1));
  const glm::vec2 fit = glm::vec2(frame) / glm::vec2(screen);
  // The smaller ratio keeps both sides inside the frame.
  const float scale = std::min(fit.x, fit.y);
  GameArea a;
  // The lower bound of 1 keeps Scale() from dividing by zero when a thin side rounds to 0.
  for (int i = 0; i < 2; ++i)
    a.size[i] = std::clamp(static_cast<int>(std::lround(static_cast<float>(screen[i]) * scale)), 1, frame[i]);
  a.origin = (frame - a.size) / 2;
  a.screen = screen;
  return a;
}

}  // namespace stepfight::desktop
