/*
 * Declares a per-physics-step component whose inputs are authored and whose joint and rest
 * rotation are captured in Awake.
 */
#pragma once
// Bends one joint from the difference between the two legs' swing.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/ConfigurableJoint.h"

class RagdollFollow : public engine::Component {
 public:
  const char* TypeName() const override { return "RagdollFollow"; }

  void Awake() override;
  void FixedUpdate() override;

  engine::Ref<engine::Node> LeftLeg;
  engine::Ref<engine::Node> RightLeg;
  float FollowFactor = 30.f;
  float BendRotate = 0.f;  // degrees

  engine::Ref<engine::physics::ConfigurableJoint> _joint;
  glm::quat _initialJointsRotation{1.f, 0.f, 0.f, 0.f};
  // All zero is no valid rotation, so it marks that no target has been set yet.
  glm::quat _tempQuaternion{0.f, 0.f, 0.f, 0.f};
};
