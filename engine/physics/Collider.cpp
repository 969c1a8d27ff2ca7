/*
 * Keeps the settings of the collision shapes and reports their edits to the physics world. A
 * setter checks its value, stores it and calls Changed, which marks the shape and, for a
 * registered collider, the world's topology as dirty; the rebuild waits for EnsureTopology.
 * Enabling and disabling move a collider in and out of the world, and the Volume methods work from
 * a scale the caller passes in.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/BulletState.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics {

namespace {
constexpr float kPi = 3.14159265358979f;
PhysicsWorld::Impl& World() { return PhysicsWorld::Instance().Internal(); }
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

Collider::Collider() : state_(std::make_unique<detail::ColliderState>()) {}

Collider::~Collider() {
  // The world lists colliders by raw pointer, so one still registered has to leave before its
  // memory goes.
  if (state_->registered) World().RemoveCollider(*this);
}

void Collider::OnEnable() { World().AddCollider(*this); }

void Collider::OnDisable() { World().RemoveCollider(*this); }

Rigidbody* Collider::AttachedRigidbody() const {
  // Ownership is worked out lazily: pending changes are settled first, or the body read below
  // could be stale.
  if (state_->registered) World().EnsureTopology();
  return state_->body;
}

void Collider::Changed() {
  // Set even while unregistered, so an edit made then is not lost.
  state_->shapeDirty = true;
  if (state_->registered) World().MarkDirty();
}

void Collider::SetCenter(const glm::vec3& center) {
  if (!Finite(center)) {
    log::Warning("Collider: non-finite centre ignored");
    return;
  }
  center_ = center;
  Changed();
}

void Collider::SetFriction(float friction) {
  // A non-finite value keeps the old friction without a warning; a negative one becomes 0.
  friction_ = std::isfinite(friction) ? std::max(friction, 0.f) : friction_;
  Changed();
}

void Collider::SetBounciness(float bounciness) {
  bounciness_ = std::isfinite(bounciness) ? std::clamp(bounciness, 0.f, 1.f) : bounciness_;
  Changed();
}

void BoxCollider::SetSize(const glm::vec3& size) {
  if (!Finite(size)) {
    log::Warning("BoxCollider: non-finite size ignored");
    return;
  }
  size_ = glm::abs(size);
  Changed();
}

float BoxCollider::Volume(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(size_ * scale);
  return s.x * s.y * s.z;
}

void SphereCollider::SetRadius(float radius) {
  if (!std::isfinite(radius)) {
    log::Warning("SphereCollider: non-finite radius ignored");
    return;
  }
  radius_ = std::abs(radius);
  Changed();
}

float SphereCollider::Volume(const glm::vec3& scale) const {
  // The largest axis scales the radius, so the shape stays a sphere: radius 0.5 at scale (1, -3,
  // 2) gives 1.5.
  const float r = radius_ * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  return 4.f / 3.f * kPi * r * r * r;
}

void CapsuleCollider::SetRadius(float radius) {
  if (!std::isfinite(radius)) {
    log::Warning("CapsuleCollider: non-finite radius ignored");
    return;
  }
  radius_ = std::abs(radius);
  Changed();
}

void CapsuleCollider::SetHeight(float height) {
  if (!std::isfinite(height)) {
    log::Warning("CapsuleCollider: non-finite height ignored");
    return;
  }
  height_ = std::abs(height);
  Changed();
}

void CapsuleCollider::SetDirection(int direction) {
  if (direction < 0 || direction > 2) {
    log::Warning("CapsuleCollider: direction " + std::to_string(direction) + " is not 0, 1 or 2; ignored");
    return;
  }
  direction_ = direction;
  Changed();
}

float CapsuleCollider::ScaledRadius(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(scale);
  const float across = direction_ == 0 ? std::max(s.y, s.z) : direction_ == 2 ? std::max(s.x, s.y) : std::max(s.x, s.z);
  return radius_ * across;
}

float CapsuleCollider::ScaledHeight(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(scale);
  const float along = direction_ == 0 ? s.x : direction_ == 2 ? s.z : s.y;
  // The height includes both caps, so it is at least two radii. With direction 1, radius 0.5,
  // height 2 and scale (3, 1, 1), the radius is 1.5 and the height 3, leaving no cylinder.
  return std::max(height_ * along, 2.f * ScaledRadius(scale));
}

float CapsuleCollider::Volume(const glm::vec3& scale) const {
  const float r = ScaledRadius(scale);
  const float cylinder = std::max(ScaledHeight(scale) - 2.f * r, 0.f);
  return kPi * r * r * cylinder + 4.f / 3.f * kPi * r * r * r;
}

}  // namespace engine::physics
