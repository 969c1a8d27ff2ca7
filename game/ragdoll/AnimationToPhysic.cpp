/*
 * Captures each joint's starting local rotation in Awake, then hands it to the joint's drive
 * together with the paired bone's current one. Awake must run first: the captured list bounds the
 * loop, so without it no joint is driven.
 */
#include "game/ragdoll/AnimationToPhysic.h"

#include "engine/core/Node.h"
#include "game/ragdoll/JointRotationExtensions.h"
#include "game/ragdoll/RagdollConfig.h"

void AnimationToPhysic::Awake() {
  mInitialJointsRotation.clear();
  mInitialJointsRotation.reserve(AllJoints.size());
  for (auto& joint : AllJoints) {
    // An empty slot still gets an identity entry, which keeps the indices in line with AllJoints.
    mInitialJointsRotation.push_back(joint ? joint->GetNode().LocalRotation() : glm::quat(1, 0, 0, 0));
  }
}

void AnimationToPhysic::FixedUpdate() { SyncPos(); }

void AnimationToPhysic::SyncPos() {
  const std::size_t n = std::min({AllJoints.size(), AniTrans.size(), mInitialJointsRotation.size()});
  // Joint 0, the root, is left to the physics.
  for (std::size_t i = 1; i < n; ++i) {
    engine::physics::ConfigurableJoint* joint = AllJoints[i].Get();
    engine::Node* bone = AniTrans[i].Get();
    if (!joint || !bone) continue;
    ActiveRagdoll::JointRotationExtensions::SetTargetRotationLocal(*joint, bone->LocalRotation(),
                                                                   mInitialJointsRotation[i]);
  }
}
