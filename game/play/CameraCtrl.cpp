/*
 * Eases the camera's node toward the target one physics step at a time, and waits while there is
 * no target.
 */
#include "game/play/CameraCtrl.h"

#include "engine/core/Time.h"
#include "engine/math/Math.h"

void CameraCtrl::FixedUpdate() {
  engine::Node* t = target.Get();
  if (t == nullptr) return;
  // Read afresh so that moves made elsewhere are kept.
  position = GetNode().Position();
  const glm::vec3 goal = t->Position() + glm::vec3(x, y, z);
  const float dt = engine::Time::FixedDeltaTime();
  for (int axis = 0; axis < 3; ++axis)
    position[axis] = engine::SmoothDamp(position[axis], goal[axis], velocity[axis], smoothtime, dt);
  GetNode().SetPosition(position);
}
