#include "app/desktop/GameArea.h"

#include <algorithm>
#include <cmath>

namespace stepfight::desktop {

GameArea FitGameArea(glm::ivec2 frame) {
  frame = glm::max(frame, glm::ivec2(1));
  const float w = static_cast<float>(frame.x), h = static_cast<float>(frame.y);
  GameArea a;
  a.size = frame;
  if (w > h * kWidestAspect) {
    a.size.x = std::clamp(static_cast<int>(std::lround(h * kWidestAspect)), 1, frame.x);
  } else if (w < h * kNarrowestAspect) {
    a.size.y = std::clamp(static_cast<int>(std::lround(w / kNarrowestAspect)), 1, frame.y);
  }
  a.origin = (frame - a.size) / 2;
  return a;
}

}  // namespace stepfight::desktop
