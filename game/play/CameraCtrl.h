#pragma once
// The camera follower: on every physics step each axis of the camera's position is smoothed on
// its own toward the target's position plus an offset. The rotation is left alone.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class CameraCtrl : public engine::Component {
 public:
  const char* TypeName() const override { return "CameraCtrl"; }

  engine::Ref<engine::Node> target;  // followed object
  float x = 0.f, y = 0.f, z = 0.f;   // offset from the target per axis
  float smoothtime = 0.3f;           // about the seconds to close the distance

  void FixedUpdate() override;

  const glm::vec3& Velocity() const { return velocity; }

 private:
  glm::vec3 position{0.f};
  glm::vec3 velocity{1.f, 1.f, 1.f};  // carried by the smoothing between steps
};
