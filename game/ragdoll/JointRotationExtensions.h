#pragma once
// Turns a wanted rotation of a joint's node into the joint's target rotation.
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/ConfigurableJoint.h"

namespace ActiveRagdoll {

class JointRotationExtensions {
 public:
  enum class Space { World, Self };

  // For a joint in local space: `targetLocalRotation` is the node's wanted local rotation,
  // `startLocalRotation` its local rotation when the joint was set up. A joint configured in
  // world space is still updated, with an error logged.
  static void SetTargetRotationLocal(engine::physics::ConfigurableJoint& joint, const glm::quat& targetLocalRotation,
                                     const glm::quat& startLocalRotation);
  // The world-space form: wanted and starting world rotations. A joint not configured in world
  // space is still updated, with an error logged.
  static void SetTargetRotation(engine::physics::ConfigurableJoint& joint, const glm::quat& targetWorldRotation,
                                const glm::quat& startWorldRotation);
  // Sets the joint's target rotation to inverse(W) × P × W, where W is the joint's axes frame
  // and P = inverse(target) × start in local space, start × inverse(target) in world space.
  static void SetTargetRotationInternal(engine::physics::ConfigurableJoint& joint, const glm::quat& targetRotation,
                                        const glm::quat& startRotation, Space space);
};

}  // namespace ActiveRagdoll
