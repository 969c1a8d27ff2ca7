#pragma once
// Alpha and input switches shared by a node and everything below it.
#include "engine/core/Component.h"

namespace engine {
class Node;
}

namespace engine::ui {

class CanvasGroup : public Component {
 public:
  const char* TypeName() const override { return "CanvasGroup"; }

  float Alpha() const { return alpha; }
  // Clamped to [0, 1].
  void SetAlpha(float a) { alpha = a < 0.f ? 0.f : (a > 1.f ? 1.f : a); }
  bool Interactable() const { return interactable; }
  void SetInteractable(bool on) { interactable = on; }
  bool BlocksRaycasts() const { return blocksRaycasts; }
  void SetBlocksRaycasts(bool on) { blocksRaycasts = on; }

  // Product of the alphas of the enabled groups on `node` and its ancestors (up to and
  // including a group that ignores its parents).
  static float EffectiveAlpha(const Node& node);
  // False when some enabled group on `node` or above is not interactable.
  static bool AllowsInteraction(const Node& node);

  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

}  // namespace engine::ui
