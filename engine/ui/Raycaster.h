#pragma once
// Hit testing and draw order of the UI. Elements are drawn in hierarchy order: a parent
// before its children, later siblings over earlier ones, canvases by sort order. The raycast
// returns the topmost enabled raycast target whose screen rectangle holds the point, skipping
// inactive nodes and the subtrees of groups that do not block raycasts or are fully transparent.
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/Geometry.h"

namespace engine {
class Node;
}

namespace engine::ui {

class Canvas;
class Graphic;

// Topmost target under `screenPoint` across all root canvases; nullptr when none.
Graphic* Raycast(glm::vec2 screenPoint);
// Every target under the point, topmost first.
std::vector<Graphic*> RaycastAll(glm::vec2 screenPoint);
// Topmost target of one canvas tree (its root node need not carry a Canvas).
Graphic* RaycastTree(Node& root, const UiFrame& rootFrame, glm::vec2 screenPoint);

// One element to draw, bottom first.
struct DrawItem {
  const Graphic* graphic = nullptr;
  Rect screenRect;
  glm::vec4 color{1.f};  // colour × state tint, alpha × group alpha
};
std::vector<DrawItem> BuildDrawList();

}  // namespace engine::ui
