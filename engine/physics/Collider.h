#pragma once
// Collision shapes on nodes. A collider belongs to the nearest enabled Rigidbody on its node or
// an ancestor; without one it is a static obstacle that follows its node. Sizes are in the
// node's local units and scale with the node's world scale.
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine::physics {

class Rigidbody;
namespace detail {
struct ColliderState;
}

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  // Offset of the shape from the node's origin, in the node's local units.
  const glm::vec3& Center() const { return center_; }
  void SetCenter(const glm::vec3& center);
  // Surface: friction coefficient and bounciness (0 = no bounce, 1 = full bounce).
  float Friction() const { return friction_; }
  void SetFriction(float friction);
  float Bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);

  // The body this collider is part of, or nullptr for a static collider (or one not in the world).
  Rigidbody* AttachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

  // Shape volume with the world scale given, used to spread mass between colliders.
  virtual float Volume(const glm::vec3& scale) const = 0;

  detail::ColliderState* State() const { return state_.get(); }

 protected:
  // Call after a shape parameter changed: the world rebuilds the shape at its next step.
  void Changed();

 private:
  std::unique_ptr<detail::ColliderState> state_;
  glm::vec3 center_{0.f};
  float friction_ = 0.6f;
  float bounciness_ = 0.f;
};

// A box of `Size` (full edge lengths).
class BoxCollider : public Collider {
 public:
  const char* TypeName() const override { return "BoxCollider"; }
  const glm::vec3& Size() const { return size_; }
  void SetSize(const glm::vec3& size);
  float Volume(const glm::vec3& scale) const override;

 private:
  glm::vec3 size_{1.f};
};

// A sphere of `Radius`.
class SphereCollider : public Collider {
 public:
  const char* TypeName() const override { return "SphereCollider"; }
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Volume(const glm::vec3& scale) const override;

 private:
  float radius_ = 0.5f;
};

// A capsule of `Radius` and total `Height` (caps included) along the local axis `Direction`
// (0 = x, 1 = y, 2 = z).
class CapsuleCollider : public Collider {
 public:
  const char* TypeName() const override { return "CapsuleCollider"; }
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Height() const { return height_; }
  void SetHeight(float height);
  int Direction() const { return direction_; }
  // Values outside 0..2 are refused with a warning.
  void SetDirection(int direction);
  float Volume(const glm::vec3& scale) const override;
  // Radius and total height once scaled by `scale`.
  float ScaledRadius(const glm::vec3& scale) const;
  float ScaledHeight(const glm::vec3& scale) const;

 private:
  float radius_ = 0.5f;
  float height_ = 2.f;
  int direction_ = 1;
};

}  // namespace engine::physics
