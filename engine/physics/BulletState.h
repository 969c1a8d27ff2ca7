#pragma once
// Physics-module internals: the Bullet objects behind the world, bodies and colliders.
// Included by engine/physics sources only.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/PhysicsWorld.h"

namespace engine {
class Node;
}

namespace engine::physics {

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// A node's world position and rotation.
struct Pose {
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};
Pose WorldPose(const Node& node);
bool SamePose(const Pose& a, const Pose& b);

namespace detail {

struct ColliderState {
  std::unique_ptr<btCollisionShape> shape;  // built for `shapeScale`
  glm::vec3 shapeScale{0.f};
  bool shapeDirty = true;
  bool registered = false;                  // in the world's collider list
  Rigidbody* body = nullptr;                // owning body, nullptr when static
  std::unique_ptr<btCollisionObject> object;  // the static obstacle, when static
  Pose lastPose;
};

struct BodyState {
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape empty;
  btTransform comOffset = btTransform::getIdentity();  // node frame → body frame
  glm::vec3 builtScale{1.f};
  Pose lastPose;           // the node pose last written or read
  bool registered = false; // in the world's body list
  bool inDynamicsWorld = false;
  bool shapeDirty = true;
  int depth = 0;                // node depth, for parent-first pose writes
  std::uint32_t generation = 0; // bumps whenever the body frame or shape is rebuilt
};

struct JointState {
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  Rigidbody* own = nullptr;   // the bodies the constraint links now
  Rigidbody* conn = nullptr;
  std::uint32_t ownGeneration = 0;
  std::uint32_t connGeneration = 0;
  bool registered = false;
  bool rebuild = true;        // frames or linked bodies changed
  bool paramsDirty = true;    // limits, drives or target changed
  bool finiteForce = false;   // a drive has a finite maximum force (capped every step)
  // The frames taken when the joint was first set up: in the own node's frame, and in the
  // connected node's frame (in world space when unconnected).
  bool captured = false;
  Rigidbody* capturedConn = nullptr;
  btTransform ownLocal = btTransform::getIdentity();
  btTransform connLocal = btTransform::getIdentity();
  btVector3 equilibrium{0, 0, 0};
  btVector3 stiffnessCap{0, 0, 0};  // per angular axis: the stiffest spring the bodies keep stable at `capStep`
  float capStep = 0.f;
};

}  // namespace detail

struct PhysicsWorld::Impl {
  Impl();
  ~Impl();

  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void MarkDirty() { topologyDirty = true; }
  // Works out collider ownership and rebuilds changed shapes and bodies.
  void EnsureTopology();
  void RebuildBody(Rigidbody& rb);
  void BuildShape(Collider& c, const glm::vec3& scale);
  void AddStatic(Collider& c);
  void RemoveStatic(Collider& c);
  // (Re)inserts a body with the collision filter its kind needs.
  void InsertBody(Rigidbody& rb);
  void WithdrawBody(Rigidbody& rb);

  void SyncIn();
  void SyncOut();

  void AddJoint(ConfigurableJoint& j);
  void RemoveJoint(ConfigurableJoint& j);
  // Drops the constraints that hold on to `rb` (before it leaves the world).
  void ReleaseJointsOf(Rigidbody& rb);
  void DropConstraint(ConfigurableJoint& j);
  // Creates, rebuilds or updates each joint's constraint as its bodies and settings require.
  void UpdateJoints(float dt);
  void BuildConstraint(ConfigurableJoint& j);
  void ApplyJointParams(ConfigurableJoint& j, float dt);

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<Rigidbody*> bodies;     // enabled bodies, parents before children after EnsureTopology
  std::vector<Collider*> colliders;   // enabled colliders
  std::vector<ConfigurableJoint*> joints;  // enabled joints
  bool topologyDirty = false;
  bool orderDirty = false;
  std::uint64_t nanResets = 0;
};

}  // namespace engine::physics
