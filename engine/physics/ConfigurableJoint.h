#pragma once
// A configurable joint: links the Rigidbody on its node to a connected body (or to a fixed
// point in the world when there is none), with per-axis linear and angular freedom, limits,
// and angular drives that pull the joint toward a target rotation.
//
// Joint space: X is the primary axis, Y the secondary axis made perpendicular to it, Z = X × Y;
// both axes are in the node's local space, or in world space when configured so. The joint's
// rotation is that of the body relative to its configuration when the joint was first set up,
// measured in joint space; the drives turn it toward the inverse of the target rotation
// (the identity target holds the starting pose). Angles at the API are in degrees.
#include <limits>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

class Rigidbody;
namespace detail {
struct JointState;
}

enum class JointMotion { Locked = 0, Limited = 1, Free = 2 };

// A spring toward the target: torque = positionSpring × angle error − positionDamper × relative
// angular velocity, its spring part capped at maximumForce. The stiffness is also held to what
// the two bodies' inertia about the axis keeps stable at the fixed step (inertia / step²).
struct JointDrive {
  float positionSpring = 0.f;
  float positionDamper = 0.f;
  float maximumForce = std::numeric_limits<float>::infinity();
  bool operator==(const JointDrive&) const = default;
};

class ConfigurableJoint : public Component {
 public:
  ConfigurableJoint();
  ~ConfigurableJoint() override;
  const char* TypeName() const override { return "ConfigurableJoint"; }

  // The body this joint holds on to; nullptr links it to the world.
  Rigidbody* ConnectedBody() const { return connectedBody_.Get(); }
  void SetConnectedBody(Rigidbody* body);
  // The joint's point in the node's local space.
  const glm::vec3& Anchor() const { return anchor_; }
  void SetAnchor(const glm::vec3& anchor);
  // The matching point in the connected body's local space (in world space without one).
  // While automatic configuration is on it is worked out when the joint is set up.
  const glm::vec3& ConnectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(const glm::vec3& anchor);
  bool AutoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
  void SetAutoConfigureConnectedAnchor(bool on) { autoConfigureConnectedAnchor_ = on; }

  const glm::vec3& Axis() const { return axis_; }
  void SetAxis(const glm::vec3& axis);
  const glm::vec3& SecondaryAxis() const { return secondaryAxis_; }
  void SetSecondaryAxis(const glm::vec3& axis);
  bool ConfiguredInWorldSpace() const { return configuredInWorldSpace_; }
  void SetConfiguredInWorldSpace(bool world);

  JointMotion XMotion() const { return motion_[0]; }
  JointMotion YMotion() const { return motion_[1]; }
  JointMotion ZMotion() const { return motion_[2]; }
  JointMotion AngularXMotion() const { return motion_[3]; }
  JointMotion AngularYMotion() const { return motion_[4]; }
  JointMotion AngularZMotion() const { return motion_[5]; }
  // Axis 0..2 linear x, y, z; 3..5 angular x, y, z.
  JointMotion Motion(int axis) const { return motion_[axis < 0 ? 0 : axis > 5 ? 5 : axis]; }
  void SetMotion(int axis, JointMotion motion);
  void SetXMotion(JointMotion m) { SetMotion(0, m); }
  void SetYMotion(JointMotion m) { SetMotion(1, m); }
  void SetZMotion(JointMotion m) { SetMotion(2, m); }
  void SetAngularXMotion(JointMotion m) { SetMotion(3, m); }
  void SetAngularYMotion(JointMotion m) { SetMotion(4, m); }
  void SetAngularZMotion(JointMotion m) { SetMotion(5, m); }

  // Limits of the Limited axes: the linear distance either way, the angular X range, and the
  // symmetric angular Y and Z ranges (degrees; Y is kept below 90). Stops are stiff constraints
  // that give a few degrees under a strong drive. The X range runs from the
  // smaller of its two limits to the larger.
  float LinearLimit() const { return linearLimit_; }
  void SetLinearLimit(float limit);
  float LowAngularXLimit() const { return lowAngularXLimit_; }
  float HighAngularXLimit() const { return highAngularXLimit_; }
  void SetAngularXLimits(float low, float high);
  float AngularYLimit() const { return angularYLimit_; }
  void SetAngularYLimit(float limit);
  float AngularZLimit() const { return angularZLimit_; }
  void SetAngularZLimit(float limit);

  const JointDrive& AngularXDrive() const { return angularXDrive_; }
  void SetAngularXDrive(const JointDrive& drive);
  const JointDrive& AngularYZDrive() const { return angularYZDrive_; }
  void SetAngularYZDrive(const JointDrive& drive);
  const glm::quat& TargetRotation() const { return targetRotation_; }
  void SetTargetRotation(const glm::quat& rotation);

  // Whether the two linked bodies collide with each other.
  bool EnableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool on);

  // The joint's rotation now (see above); the identity while it is not simulated.
  glm::quat CurrentRotation() const;
  // True while the joint links bodies in the world.
  bool IsSimulated() const;

  // The joint-space frame: the rotation taking joint space to the axes' space.
  // Degenerate axes (zero or parallel) give the identity.
  static glm::quat AxesFrame(const glm::vec3& axis, const glm::vec3& secondaryAxis);

  void OnEnable() override;
  void OnDisable() override;

  detail::JointState* State() const { return state_.get(); }

 private:
  friend struct PhysicsWorld::Impl;
  void Changed(bool rebuild);
  std::unique_ptr<detail::JointState> state_;
  Ref<Rigidbody> connectedBody_;
  glm::vec3 anchor_{0.f};
  glm::vec3 connectedAnchor_{0.f};
  bool autoConfigureConnectedAnchor_ = true;
  glm::vec3 axis_{1.f, 0.f, 0.f};
  glm::vec3 secondaryAxis_{0.f, 1.f, 0.f};
  bool configuredInWorldSpace_ = false;
  JointMotion motion_[6] = {JointMotion::Free, JointMotion::Free, JointMotion::Free,
                            JointMotion::Free, JointMotion::Free, JointMotion::Free};
  float linearLimit_ = 0.f;
  float lowAngularXLimit_ = 0.f;
  float highAngularXLimit_ = 0.f;
  float angularYLimit_ = 0.f;
  float angularZLimit_ = 0.f;
  JointDrive angularXDrive_;
  JointDrive angularYZDrive_;
  glm::quat targetRotation_{1.f, 0.f, 0.f, 0.f};
  bool enableCollision_ = false;
};

}  // namespace engine::physics
