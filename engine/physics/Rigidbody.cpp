/*
 * Each component owns one Bullet body from construction to destruction, so its setters work
 * whether or not it is enabled. Enabling and disabling only add it to or remove it from the
 * physics world. Drag, gravity and kinematic settings live in fields and are pushed to Bullet by
 * ApplyMaterial, while mass and kinematic changes also mark the shape dirty for the world to pick
 * up. Velocity and force calls act directly on the Bullet body, reject non-finite input and wake
 * the body afterwards.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/physics/BulletState.h"

namespace engine::physics {

namespace {
// Mass must stay above zero: Bullet treats a zero mass as static, and AddForce divides impulses by
// it.
constexpr float kMinMass = 1e-4f;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Drag as a per-second factor e^-drag, in Bullet's damping form (1 - d per second).
float Damping(float drag) { return drag <= 0.f ? 0.f : 1.f - std::exp(-drag); }

PhysicsWorld::Impl& World() { return PhysicsWorld::Instance().Internal(); }
}  // namespace

Rigidbody::Rigidbody() : state_(std::make_unique<detail::BodyState>()) {
  btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, &state_->empty, btVector3(0.1f, 0.1f, 0.1f));
  state_->body = std::make_unique<btRigidBody>(info);
  // Leads from the Bullet object back to this component.
  state_->body->setUserPointer(this);
  state_->body->setSleepingThresholds(0.1f, 0.1f);
  ApplyMaterial();
}

Rigidbody::~Rigidbody() {
  // The world must let go of the body before state_ frees it.
  if (state_->registered) World().RemoveBody(*this);
}

void Rigidbody::OnEnable() { World().AddBody(*this); }

void Rigidbody::OnDisable() { World().RemoveBody(*this); }

bool Rigidbody::InWorld() const { return state_->registered; }

void Rigidbody::ApplyMaterial() {
  btRigidBody& body = *state_->body;
  // A drag of 1 gives a damping of 1 - e^-1, about 0.632, which leaves about 0.368 of the velocity
  // after one second.
  body.setDamping(Damping(drag_), Damping(angularDrag_));
  int flags = body.getCollisionFlags();
  if (isKinematic_) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    // Bullet's setActivationState does not replace DISABLE_DEACTIVATION, so the state has to be
    // forced for the body to be able to sleep again.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  body.setCollisionFlags(flags);
  int bodyFlags = body.getFlags();
  // Without this flag Bullet would overwrite the body's own gravity with the world's when the body
  // is added, so zero gravity alone is not enough.
  if (useGravity_) bodyFlags &= ~BT_DISABLE_WORLD_GRAVITY;
  else bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
  body.setFlags(bodyFlags);
  body.setGravity(useGravity_ ? ToBt(PhysicsWorld::Instance().Gravity()) : btVector3(0, 0, 0));
}

void Rigidbody::SetMass(float mass) {
  // NaN has to be caught here, since it would pass the minimum comparison below and be stored.
  if (!std::isfinite(mass)) {
    log::Warning("Rigidbody: non-finite mass ignored");
    return;
  }
  mass_ = mass < kMinMass ? kMinMass : mass;
  state_->shapeDirty = true;
  if (state_->registered) World().MarkDirty();
}

void Rigidbody::SetDrag(float drag) {
  // Negative, NaN and infinite drag all become 0 instead of keeping the previous value.
  drag_ = std::isfinite(drag) && drag > 0.f ? drag : 0.f;
  ApplyMaterial();
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = std::isfinite(drag) && drag > 0.f ? drag : 0.f;
  ApplyMaterial();
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  ApplyMaterial();
  // A sleeping body would otherwise hang in place after gravity is switched on.
  state_->body->activate(true);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  auto& world = World();
  const bool in = state_->inDynamicsWorld;
  // Bullet chooses collision groups and its list of moving bodies from the flags at insertion, so
  // the body is taken out before they change and put back afterwards.
  if (in) world.WithdrawBody(*this);
  ApplyMaterial();
  if (kinematic) {
    state_->body->setLinearVelocity(btVector3(0, 0, 0));
    state_->body->setAngularVelocity(btVector3(0, 0, 0));
  }
  state_->shapeDirty = true;  // mass properties change
  if (state_->registered) {
    world.InsertBody(*this);
    world.MarkDirty();
  }
}

glm::vec3 Rigidbody::Velocity() const { return ToGlm(state_->body->getLinearVelocity()); }

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
  if (!Finite(velocity)) {
    log::Warning("Rigidbody: non-finite velocity ignored");
    return;
  }
  if (isKinematic_) return;
  state_->body->setLinearVelocity(ToBt(velocity));
  state_->body->activate(true);
}

glm::vec3 Rigidbody::AngularVelocity() const { return ToGlm(state_->body->getAngularVelocity()); }

void Rigidbody::SetAngularVelocity(const glm::vec3& velocity) {
  if (!Finite(velocity)) {
    log::Warning("Rigidbody: non-finite velocity ignored");
    return;
  }
  if (isKinematic_) return;
  state_->body->setAngularVelocity(ToBt(velocity));
  state_->body->activate(true);
}

glm::vec3 Rigidbody::WorldCenterOfMass() const {
  if (!state_->registered) return GetNode().Position();
  // Bullet places a body's origin at its centre of mass, which can differ from the node's
  // position.
  return ToGlm(state_->body->getWorldTransform().getOrigin());
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!Finite(force)) {
    log::Warning("Rigidbody: non-finite force ignored");
    return;
  }
  if (isKinematic_) return;
  btRigidBody& body = *state_->body;
  const btVector3 f = ToBt(force);
  // Forces accumulate until the step, while the other two modes change the velocity now. With mass
  // 2, an acceleration of 3 becomes a force of 6, and an impulse of 6 adds 3 to the velocity.
  switch (mode) {
    case ForceMode::Force: body.applyCentralForce(f); break;
    case ForceMode::Acceleration: body.applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: body.setLinearVelocity(body.getLinearVelocity() + f / mass_); break;
    case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + f); break;
  }
  body.activate(true);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!Finite(torque)) {
    log::Warning("Rigidbody: non-finite torque ignored");
    return;
  }
  if (isKinematic_) return;
  btRigidBody& body = *state_->body;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: body.applyTorque(t); break;
    // Inverting the inverse inertia gives the world-space inertia tensor, which turns an angular
    // acceleration into a torque.
    case ForceMode::Acceleration: body.applyTorque(body.getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: body.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: body.setAngularVelocity(body.getAngularVelocity() + t); break;
  }
  body.activate(true);
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
  if (!Finite(force) || !Finite(worldPoint)) {
    log::Warning("Rigidbody: non-finite force ignored");
    return;
  }
  AddForce(force, mode);
  // The lever arm runs from the centre of mass to the point. A force of (0, 0, 10) applied 2 units
  // along x gives a torque of (0, -20, 0).
  AddTorque(glm::cross(worldPoint - WorldCenterOfMass(), force), mode);
}

bool Rigidbody::IsSleeping() const { return state_->registered && !state_->body->isActive(); }

// This also restarts Bullet's sleep timer. A kinematic body keeps DISABLE_DEACTIVATION.
void Rigidbody::WakeUp() { state_->body->activate(true); }

void Rigidbody::Sleep() {
  if (isKinematic_) return;
  // Velocities are cleared so that the body does not resume its old motion when woken.
  state_->body->setLinearVelocity(btVector3(0, 0, 0));
  state_->body->setAngularVelocity(btVector3(0, 0, 0));
  state_->body->setActivationState(ISLAND_SLEEPING);
}

}  // namespace engine::physics
