#pragma once
// A rigid body on a node: simulated by the physics world while enabled on an active node.
// Its shape is the union of the colliders on its node and on descendants that have no
// Rigidbody of their own. Angular quantities are in radians.
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

namespace detail {
struct BodyState;
}

// How AddForce/AddTorque values act: a force or an acceleration spread over the next step,
// or an impulse or a velocity change applied at once.
enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;
  const char* TypeName() const override { return "Rigidbody"; }

  // Mass in kg; values at or below 0 are raised to a tiny positive mass.
  float Mass() const { return mass_; }
  void SetMass(float mass);
  // Linear and angular drag: the velocity shrinks by a factor of about e^-drag per second.
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  // A kinematic body is moved by its node only and pushes dynamic bodies without being pushed.
  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);

  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& velocity);
  // World-space centre of mass (the node's position until the body is in the world).
  glm::vec3 WorldCenterOfMass() const;

  // Pushes the body's centre of mass. Ignored (with a warning) for non-finite values and kinematic bodies.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  // A push at a world point: a force through the centre plus the torque it makes there.
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();
  // True while enabled on an active node (then it is simulated).
  bool InWorld() const;

  void OnEnable() override;
  void OnDisable() override;

  // Physics-module internals (joints and the world reach the simulated body through these).
  detail::BodyState* State() const { return state_.get(); }

 private:
  friend struct PhysicsWorld::Impl;
  void ApplyMaterial();
  std::unique_ptr<detail::BodyState> state_;
  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
};

}  // namespace engine::physics
