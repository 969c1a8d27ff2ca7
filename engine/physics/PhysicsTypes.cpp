// Prefab registration of the physics components.
#include <functional>

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics {

namespace {
template <class T, class V>
std::function<void(T&, const V&)> Set(void (T::*setter)(V)) {
  return [setter](T& t, const V& v) { (t.*setter)(v); };
}
template <class T, class V>
std::function<void(T&, const V&)> Set(void (T::*setter)(const V&)) {
  return [setter](T& t, const V& v) { (t.*setter)(v); };
}

template <class T>
ComponentTypeBuilder<T> ColliderType(const char* name) {
  auto builder = ComponentRegistry::Instance().Register<T>(name);
  builder.template Setter<glm::vec3>("center", [](T& c, const glm::vec3& v) { c.SetCenter(v); })
      .template Setter<float>("friction", [](T& c, const float& v) { c.SetFriction(v); })
      .template Setter<float>("bounciness", [](T& c, const float& v) { c.SetBounciness(v); });
  return builder;
}
}  // namespace

void RegisterPhysicsTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  ComponentRegistry::Instance()
      .Register<Rigidbody>("Rigidbody")
      .Setter<float>("mass", Set<Rigidbody, float>(&Rigidbody::SetMass))
      .Setter<float>("drag", Set<Rigidbody, float>(&Rigidbody::SetDrag))
      .Setter<float>("angularDrag", Set<Rigidbody, float>(&Rigidbody::SetAngularDrag))
      .Setter<bool>("useGravity", Set<Rigidbody, bool>(&Rigidbody::SetUseGravity))
      .Setter<bool>("isKinematic", Set<Rigidbody, bool>(&Rigidbody::SetIsKinematic));
  ColliderType<BoxCollider>("BoxCollider").Setter<glm::vec3>("size", Set<BoxCollider, glm::vec3>(&BoxCollider::SetSize));
  ColliderType<SphereCollider>("SphereCollider").Setter<float>("radius", Set<SphereCollider, float>(&SphereCollider::SetRadius));
  ColliderType<CapsuleCollider>("CapsuleCollider")
      .Setter<float>("radius", Set<CapsuleCollider, float>(&CapsuleCollider::SetRadius))
      .Setter<float>("height", Set<CapsuleCollider, float>(&CapsuleCollider::SetHeight))
      .Setter<int>("direction", Set<CapsuleCollider, int>(&CapsuleCollider::SetDirection));
}

}  // namespace engine::physics
