#pragma once
// Makes the ragdoll follow an animated skeleton: every physics step each joint (but the root's)
// is driven toward the local rotation of its animated bone.
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/ConfigurableJoint.h"

class RagdollConfig;

class AnimationToPhysic : public engine::Component {
 public:
  const char* TypeName() const override { return "AnimationToPhysic"; }

  // The same as one physics step.
  void SyncPos();

  void Awake() override;
  void FixedUpdate() override;

  // AllJoints[i] follows the animated bone AniTrans[i]; entries past the shorter list, and
  // empty ones, are skipped.
  std::vector<engine::Ref<engine::physics::ConfigurableJoint>> AllJoints;
  std::vector<engine::Ref<engine::Node>> AniTrans;
  std::vector<glm::quat> mInitialJointsRotation;
  std::vector<engine::Ref<engine::Node>> HideTransInGame;
  engine::Ref<::RagdollConfig> RagdollConfig;
};
