#pragma once
// The physics world: rigid bodies, colliders and joints on Bullet, stepped once per fixed step
// by the frame loop. A part of the engine state (EngineState::Reset makes a fresh world; bodies
// still alive then leave it quietly); Reset() here only restores the settings.
//
// Syncing with the scene graph, at every step:
//  - before simulating, kinematic bodies and static colliders take their node's world pose,
//    and a dynamic body whose node was moved by code is moved there (keeping its velocity);
//  - after simulating, each dynamic body writes its pose back to its node.
// Colliders belong to the nearest enabled Rigidbody on their node or an ancestor; a collider
// with none is static. Ownership is worked out again whenever a body or collider is enabled,
// disabled or changed.
#include <cstddef>
#include <memory>

#include <glm/glm.hpp>

namespace engine::physics {

class Rigidbody;
class Collider;
class ConfigurableJoint;

struct RaycastHit {
  Collider* collider = nullptr;
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
};

class PhysicsWorld {
 public:
  static PhysicsWorld& Instance();

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One simulation step of `dt` seconds (the frame loop passes the fixed step).
  void Step(float dt);

  glm::vec3 Gravity() const { return gravity_; }
  void SetGravity(const glm::vec3& gravity);

  // Default settings (gravity); bodies and colliders of live components stay in the world.
  void Reset();

  // Bodies and static colliders currently simulated.
  std::size_t BodyCount() const;
  std::size_t StaticColliderCount() const;
  // Steps taken since start or the last Reset.
  std::size_t StepCount() const { return steps_; }

  // The nearest collider along the ray within `maxDistance`; false when nothing is hit.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit* hit = nullptr);

  struct Impl;
  Impl& Internal() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  glm::vec3 gravity_{0.f, -9.81f, 0.f};
  std::size_t steps_ = 0;
};

// Registers Rigidbody, BoxCollider, CapsuleCollider, SphereCollider and ConfigurableJoint for
// prefabs and scenes. Idempotent.
void RegisterPhysicsTypes();

}  // namespace engine::physics
