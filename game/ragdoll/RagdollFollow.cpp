/*
 * Each physics step turns the difference between the two legs' local x angles into a yaw for this
 * node's joint, together with a fixed bend about z. The last target is kept between steps because
 * the new yaw depends on how it compares with that target.
 */
#include "game/ragdoll/RagdollFollow.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/math/Rotation.h"
#include "game/ragdoll/JointRotationExtensions.h"

namespace {
// Trims the six decimals of std::to_string: 12.500000 becomes 12.5 and 30.000000 becomes 30.
std::string FloatText(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
}  // namespace

void RagdollFollow::Awake() {
  _joint = engine::Ref<engine::physics::ConfigurableJoint>(GetComponent<engine::physics::ConfigurableJoint>());
  _initialJointsRotation = GetNode().LocalRotation();
  _tempQuaternion = glm::quat(0.f, 0.f, 0.f, 0.f);
}

void RagdollFollow::FixedUpdate() {
  const float a = LeftLeg ? LeftLeg->LocalEulerAngles().x : 0.f;
  const float b = RightLeg ? RightLeg->LocalEulerAngles().x : 0.f;
  float v = 0.f;
  if (a != 0.f) {
    engine::log::Info("v = " + FloatText(a));
    // Left 10 and right 8 with the default factor of 30 give 60.
    v = (a - b) * FollowFactor;
  }
  // The last target's angles; the all-zero start reads as no turn at all.
  const bool none = glm::dot(_tempQuaternion, _tempQuaternion) == 0.f;
  const glm::vec3 last = none ? glm::vec3(0.f) : engine::EulerAngles(_tempQuaternion);
  const float yaw = std::abs(last.y - v) > 0.01f ? v : 0.f;
  const glm::quat target = engine::Euler(0.f, yaw, BendRotate);
  _tempQuaternion = target;
  if (engine::physics::ConfigurableJoint* joint = _joint.Get()) {
    ActiveRagdoll::JointRotationExtensions::SetTargetRotationLocal(*joint, target, _initialJointsRotation);
  }
}
