// Prefab registration of the physics components.
#include <functional>

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/math/Rotation.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
// Joint motions are written by name ("Locked", "Limited", "Free").
template <>
struct FieldCodec<physics::JointMotion> {
  static void Read(const nlohmann::json& j, physics::JointMotion& out, RefResolver& r, const std::string& f) {
    // The match is exact and case-sensitive; a value that is not a string equals none of these and
    // so ends in the LoadError too.
    if (j == "Locked") out = physics::JointMotion::Locked;
    else if (j == "Limited") out = physics::JointMotion::Limited;
    else if (j == "Free") out = physics::JointMotion::Free;
    else throw LoadError(r.Where(f) + ": expected \"Locked\", \"Limited\" or \"Free\"");
  }
};
// A drive: {"positionSpring": k, "positionDamper": d, "maximumForce": f}, each optional.
template <>
struct FieldCodec<physics::JointDrive> {
  static void Read(const nlohmann::json& j, physics::JointDrive& out, RefResolver& r, const std::string& f) {
    if (!j.is_object()) throw LoadError(r.Where(f) + ": expected {\"positionSpring\", \"positionDamper\", \"maximumForce\"}");
    // Clearing first gives omitted fields their defaults: {"positionSpring": 50} reads as spring
    // 50, damper 0 and an infinite maximum force. Leaving maximumForce out is the way to ask for
    // an uncapped drive, as JSON has no infinity.
    out = {};
    for (auto it = j.begin(); it != j.end(); ++it) {
      // The type is checked before the name, and an unknown name throws below, so a misspelt field
      // stops the load instead of silently keeping a default.
      if (!it.value().is_number()) throw LoadError(r.Where(f + "." + it.key()) + ": expected a number");
      const float v = it.value().get<float>();
      if (it.key() == "positionSpring") out.positionSpring = v;
      else if (it.key() == "positionDamper") out.positionDamper = v;
      else if (it.key() == "maximumForce") out.maximumForce = v;
      else throw LoadError(r.Where(f) + ": unknown drive field \"" + it.key() + "\"");
    }
  }
};
}  // namespace engine

namespace engine::physics {

namespace {
// Wraps a setter that takes its argument by value in the function form handed to the registry's
// Setter. The calls below spell out T and V, so that exactly one of the two overloads fits the
// member pointer.
template <class T, class V>
std::function<void(T&, const V&)> Set(void (T::*setter)(V)) {
  return [setter](T& t, const V& v) { (t.*setter)(v); };
}
// The same for a setter that takes a const reference, such as the vector and drive ones.
template <class T, class V>
std::function<void(T&, const V&)> Set(void (T::*setter)(const V&)) {
  return [setter](T& t, const V& v) { (t.*setter)(v); };
}

// Registers a collider type with the properties common to the shapes and hands the builder back,
// so that the caller can chain the shape's own.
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
  // Static initialisation in PhysicsWorld.cpp calls this, and a program may call it again; the
  // flag makes later calls do nothing, so the types are not registered twice.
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

  using J = ConfigurableJoint;
  auto joint = ComponentRegistry::Instance().Register<J>("ConfigurableJoint");
  // Each X limit is passed together with the other's present value, so the two fields may come in
  // either order: low -20 then high 70 sets (-20, 0) and then (-20, 70). The target rotation is
  // given as Euler angles and turned into a quaternion.
  joint.Setter<Ref<Rigidbody>>("connectedBody", [](J& j, const Ref<Rigidbody>& b) { j.SetConnectedBody(b.Get()); })
      .Setter<glm::vec3>("anchor", Set<J, glm::vec3>(&J::SetAnchor))
      .Setter<glm::vec3>("connectedAnchor", Set<J, glm::vec3>(&J::SetConnectedAnchor))
      .Setter<bool>("autoConfigureConnectedAnchor", Set<J, bool>(&J::SetAutoConfigureConnectedAnchor))
      .Setter<glm::vec3>("axis", Set<J, glm::vec3>(&J::SetAxis))
      .Setter<glm::vec3>("secondaryAxis", Set<J, glm::vec3>(&J::SetSecondaryAxis))
      .Setter<bool>("configuredInWorldSpace", Set<J, bool>(&J::SetConfiguredInWorldSpace))
      .Setter<float>("linearLimit", Set<J, float>(&J::SetLinearLimit))
      .Setter<float>("lowAngularXLimit", [](J& j, const float& v) { j.SetAngularXLimits(v, j.HighAngularXLimit()); })
      .Setter<float>("highAngularXLimit", [](J& j, const float& v) { j.SetAngularXLimits(j.LowAngularXLimit(), v); })
      .Setter<float>("angularYLimit", Set<J, float>(&J::SetAngularYLimit))
      .Setter<float>("angularZLimit", Set<J, float>(&J::SetAngularZLimit))
      .Setter<JointDrive>("angularXDrive", Set<J, JointDrive>(&J::SetAngularXDrive))
      .Setter<JointDrive>("angularYZDrive", Set<J, JointDrive>(&J::SetAngularYZDrive))
      .Setter<glm::vec3>("targetRotation", [](J& j, const glm::vec3& e) { j.SetTargetRotation(Euler(e)); })
      .Setter<bool>("enableCollision", Set<J, bool>(&J::SetEnableCollision));
  // The order matches the axis numbers of SetMotion, 0 to 2 linear and 3 to 5 angular, because the
  // loop index is passed on as the axis.
  const char* motions[6] = {"xMotion", "yMotion", "zMotion", "angularXMotion", "angularYMotion", "angularZMotion"};
  for (int i = 0; i < 6; ++i) {
    joint.Setter<JointMotion>(motions[i], [i](J& j, const JointMotion& m) { j.SetMotion(i, m); });
  }
}

}  // namespace engine::physics
