#pragma once
// Axis-aligned rectangles and the placement of one UI node on the screen.
#include <glm/glm.hpp>

namespace engine::ui {

struct Rect {
  glm::vec2 min{0.f};
  glm::vec2 max{0.f};

  glm::vec2 Size() const { return max - min; }
  glm::vec2 Center() const { return (min + max) * 0.5f; }
  float Width() const { return max.x - min.x; }
  float Height() const { return max.y - min.y; }
  // Edges count as inside.
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool operator==(const Rect&) const = default;
};

// Where a node's local space (origin at its pivot, canvas units) lies on the screen:
// screen = origin + scale * local. `rect` is the node's own rectangle in that local space.
struct UiFrame {
  glm::vec2 origin{0.f};
  glm::vec2 scale{1.f};
  Rect rect;

  glm::vec2 ToScreen(glm::vec2 local) const { return origin + scale * local; }
  glm::vec2 ToLocal(glm::vec2 screen) const {
    return {scale.x != 0.f ? (screen.x - origin.x) / scale.x : 0.f, scale.y != 0.f ? (screen.y - origin.y) / scale.y : 0.f};
  }
  // The rectangle in screen pixels (corners ordered even under a negative scale).
  Rect ScreenRect() const {
    glm::vec2 a = ToScreen(rect.min), b = ToScreen(rect.max);
    return {glm::min(a, b), glm::max(a, b)};
  }
};

}  // namespace engine::ui
