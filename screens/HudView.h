#pragma once
// A UI element that follows a scene node on screen, placed after all of a frame's updates.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"

class HudView : public engine::Component {
 public:
  const char* TypeName() const override { return "HudView"; }

  // Projects `worldPosition` with the main camera and sets this element's layout position to
  // the screen point relative to the screen's centre (halves by whole-number division).
  // Nothing without a main camera.
  void UpdateHud(const glm::vec3& worldPosition);

  void LateUpdate() override;

  engine::Ref<engine::Node> TransPlayer;
};
