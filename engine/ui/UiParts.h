#pragma once
// The components that give a node its place in the UI, found in one pass over its components:
// its layout rectangle, its group, its drawn element and its canvas (the first of each, as
// GetComponent finds them). The raycast, the draw list, the layout and the group checks read
// them for every node they visit.
#include <cstdint>

namespace engine {
class Component;
class Node;
}  // namespace engine

namespace engine::ui {

class Canvas;
class CanvasGroup;
class Graphic;
class RectTransform;

// The UI base classes a component is an instance of.
enum UiRole : std::uint8_t {
  kRectRole = 1,
  kGroupRole = 2,
  kGraphicRole = 4,
  kSelectableRole = 8,
  kCanvasRole = 16,
  kScalerRole = 32,
};
// A class's roles are worked out once per thread and remembered: they never change.
std::uint8_t RolesOf(const Component& component);

struct UiParts {
  RectTransform* rect = nullptr;
  CanvasGroup* group = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
};
UiParts PartsOf(const Node& node);

}  // namespace engine::ui
