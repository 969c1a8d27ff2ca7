/*
 * Turns a wanted rotation, local or world, into the target a configurable joint expects, which is
 * measured from its starting rotation and expressed in the joint's own axes. Both public methods
 * only log a mismatched space and then share one calculation.
 */
#include "game/ragdoll/JointRotationExtensions.h"

#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"

namespace ActiveRagdoll {

using engine::physics::ConfigurableJoint;

void JointRotationExtensions::SetTargetRotationLocal(ConfigurableJoint& joint, const glm::quat& targetLocalRotation,
                                                     const glm::quat& startLocalRotation) {
  if (joint.ConfiguredInWorldSpace()) {
    engine::log::Error(
        "SetTargetRotationLocal should not be used with joints that are configured in world space. For world space "
        "joints, use SetTargetRotation.");
  }
  SetTargetRotationInternal(joint, targetLocalRotation, startLocalRotation, Space::Self);
}

void JointRotationExtensions::SetTargetRotation(ConfigurableJoint& joint, const glm::quat& targetWorldRotation,
                                                const glm::quat& startWorldRotation) {
  if (!joint.ConfiguredInWorldSpace()) {
    engine::log::Error(
        "SetTargetRotation must be used with joints that are configured in world space. For local space joints, use "
        "SetTargetRotationLocal.");
  }
  SetTargetRotationInternal(joint, targetWorldRotation, startWorldRotation, Space::World);
}

void JointRotationExtensions::SetTargetRotationInternal(ConfigurableJoint& joint, const glm::quat& targetRotation,
                                                        const glm::quat& startRotation, Space space) {
  // Builds the joint's frame; the second cross product makes up perpendicular even if the
  // secondary axis is not. Axis (1,0,0) with secondary (0,1,0) gives forward (0,0,1) and up
  // (0,1,0).
  const glm::vec3 right = joint.Axis();
  const glm::vec3 forward = engine::Normalize(glm::cross(joint.Axis(), joint.SecondaryAxis()));
  const glm::vec3 up = engine::Normalize(glm::cross(forward, right));
  const glm::quat worldToJointSpace = engine::LookRotation(forward, up);
  // The rotation between start and target is taken inverted and wrapped between the frame's
  // inverse and the frame. A target equal to the start cancels to identity; the two spaces differ
  // in multiplication order, which quaternions do not let one swap.
  glm::quat resultRotation = glm::inverse(worldToJointSpace);
  if (space == Space::World) {
    resultRotation *= startRotation * glm::inverse(targetRotation);
  } else {
    resultRotation *= glm::inverse(targetRotation) * startRotation;
  }
  resultRotation *= worldToJointSpace;
  joint.SetTargetRotation(resultRotation);
}

}  // namespace ActiveRagdoll
