/*
 * Keeps the scene's bodies and colliders in step with a Bullet world and advances it. Components
 * register and withdraw through the Add and Remove methods, which raise dirty flags;
 * EnsureTopology then works out which collider belongs to which body and rebuilds shapes, mass and
 * joints. A step runs in a fixed order: topology, node poses into Bullet, joints, simulation, then
 * body poses back to the nodes. The last pose exchanged with a node is remembered, which is how a
 * move made by other code is told from the simulation's own.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <LinearMath/btQuickprof.h>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/physics/BulletState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics {

namespace {
// The physics types are known to prefabs in every program that runs frames.
const bool kRegistered = [] {
  RegisterPhysicsTypes();
  return true;
}();

// Bullet pairs two objects when each one's mask accepts the other's group. Dynamic bodies accept
// everything; kinematic bodies leave out static and kinematic objects, and static objects leave
// out other static ones, as neither side of such a pair could be pushed.
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;

bool Finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
bool Finite(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  return Finite(t.getOrigin()) && std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
         std::isfinite(q.w());
}

// A root gives 0 and its child 1. Bodies are sorted by this, so that SyncOut writes ancestors
// before descendants.
int DepthOf(const Node& node) {
  int depth = 0;
  for (const Node* n = node.Parent(); n; n = n->Parent()) ++depth;
  return depth;
}

// The nearest body in the world on the node or an ancestor.
Rigidbody* OwnerOf(const Collider& c) {
  for (const Node* n = &c.GetNode(); n; n = n->Parent()) {
    for (Rigidbody* rb : n->GetComponents<Rigidbody>()) {
      if (rb->InWorld()) return rb;
    }
  }
  return nullptr;
}

glm::vec3 AbsScale(const Node& node) { return glm::abs(node.LossyScale()); }

// The tolerance grows with the scale, 2e-5 at 1 and about 1e-3 at 100. It takes a to be
// non-negative, which AbsScale provides.
bool SameScale(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = glm::abs(a - b);
  return d.x <= 1e-5f * (1.f + a.x) && d.y <= 1e-5f * (1.f + a.y) && d.z <= 1e-5f * (1.f + a.z);
}

// The shape offset inside its node: the centre scaled by the node's world scale.
glm::vec3 ScaledCenter(const Collider& c, const glm::vec3& scale) { return c.Center() * scale; }
}  // namespace

Pose WorldPose(const Node& node) { return {node.Position(), node.Rotation()}; }

// The absolute dot product makes q and -q count as the same rotation. The dot is the cosine of
// half the angle between them, so turns below about 0.16° count as no move, which absorbs rounding
// when a pose is written to a node and read back.
bool SamePose(const Pose& a, const Pose& b) {
  const glm::vec3 d = glm::abs(a.position - b.position);
  if (d.x > 1e-5f || d.y > 1e-5f || d.z > 1e-5f) return false;
  return std::abs(glm::dot(a.rotation, b.rotation)) >= 1.f - 1e-6f;
}

// ---------------------------------------------------------------------------------------------

namespace {
// A Bullet built with its profiler times every zone of a step (a clock read and a profile-tree
// walk each); nothing here reads those timings, so the zones are no-ops. (The distribution's
// Bullet is built without it: its zones are no-ops already, and this changes nothing there.)
void NoProfileZone(const char*) {}
void NoProfileZoneLeave() {}
}  // namespace

PhysicsWorld::Impl::Impl() {
  btSetCustomEnterProfileZoneFunc(&NoProfileZone);
  btSetCustomLeaveProfileZoneFunc(&NoProfileZoneLeave);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.setForceUpdateAllAabbs(false);  // static obstacles update their bounds when they move
}

PhysicsWorld::Impl::~Impl() {
  // Components that outlive the world (an engine-state reset) find themselves out of it.
  for (ConfigurableJoint* j : joints) {
    // Constraints go before the bodies they refer to. Clearing registered makes a later Remove
    // call on the component return at once.
    DropConstraint(*j);
    j->State()->registered = false;
  }
  for (Rigidbody* rb : bodies) {
    if (rb->State()->inDynamicsWorld) world.removeRigidBody(rb->State()->body.get());
    rb->State()->inDynamicsWorld = false;
    rb->State()->registered = false;
  }
  for (Collider* c : colliders) {
    if (c->State()->object) world.removeCollisionObject(c->State()->object.get());
    c->State()->object.reset();
    c->State()->registered = false;
  }
}

// The body enters the world at once, at rest and with an empty shape; RebuildBody gives it its
// real shape, mass and centre of mass in the next topology pass. Velocities and forces are
// cleared, so a body that is enabled again does not resume its old motion.
void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
  auto& s = *rb.State();
  if (s.registered) return;
  s.registered = true;
  bodies.push_back(&rb);
  s.shapeDirty = true;
  s.depth = DepthOf(rb.GetNode());
  // The body starts where its node is; its shape follows at the next topology pass.
  s.lastPose = WorldPose(rb.GetNode());
  s.comOffset = btTransform::getIdentity();
  const btTransform t = ToBt(s.lastPose.position, s.lastPose.rotation);
  s.body->setWorldTransform(t);
  s.body->setInterpolationWorldTransform(t);
  s.body->setLinearVelocity(btVector3(0, 0, 0));
  s.body->setAngularVelocity(btVector3(0, 0, 0));
  s.body->clearForces();
  s.body->setCollisionShape(&s.empty);
  InsertBody(rb);
  topologyDirty = true;
  orderDirty = true;
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
  auto& s = *rb.State();
  if (!s.registered) return;
  s.registered = false;
  ReleaseJointsOf(rb);
  WithdrawBody(rb);
  bodies.erase(std::remove(bodies.begin(), bodies.end(), &rb), bodies.end());
  for (Collider* c : colliders) {
    if (c->State()->body == &rb) c->State()->body = nullptr;  // becomes static or joins an ancestor's body
  }
  // The Bullet body holds a plain pointer to its shape, so it is switched to the empty one before
  // the compound is freed.
  s.body->setCollisionShape(&s.empty);
  s.compound.reset();
  ++s.generation;
  topologyDirty = true;
}

void PhysicsWorld::Impl::AddCollider(Collider& c) {
  auto& s = *c.State();
  if (s.registered) return;
  s.registered = true;
  s.body = nullptr;
  colliders.push_back(&c);
  topologyDirty = true;
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
  auto& s = *c.State();
  if (!s.registered) return;
  s.registered = false;
  RemoveStatic(c);
  // The owner's compound still lists this collider's shape, so the body is rebuilt without it in
  // the next topology pass.
  if (s.body) s.body->State()->shapeDirty = true;
  s.body = nullptr;
  colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
  topologyDirty = true;
}

void PhysicsWorld::Impl::InsertBody(Rigidbody& rb) {
  auto& s = *rb.State();
  if (s.inDynamicsWorld) return;
  if (rb.IsKinematic()) {
    world.addRigidBody(s.body.get(), kKinematicGroup, btBroadphaseProxy::AllFilter ^ (kStaticGroup | kKinematicGroup));
  } else {
    world.addRigidBody(s.body.get(), kDynamicGroup, btBroadphaseProxy::AllFilter);
  }
  s.inDynamicsWorld = true;
  // Adding to the world resets the body's gravity to the world's.
  if (!rb.UseGravity()) s.body->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::WithdrawBody(Rigidbody& rb) {
  auto& s = *rb.State();
  if (!s.inDynamicsWorld) return;
  world.removeRigidBody(s.body.get());
  s.inDynamicsWorld = false;
}

void PhysicsWorld::Impl::BuildShape(Collider& c, const glm::vec3& scale) {
  auto& s = *c.State();
  // Sizes are kept at or above this, so that a zero size or scale still gives a usable shape.
  const float kMin = 1e-3f;
  std::unique_ptr<btCollisionShape> shape;
  if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
    const glm::vec3 half = glm::max(glm::abs(box->Size() * scale) * 0.5f, glm::vec3(kMin));
    auto b = std::make_unique<btBoxShape>(ToBt(half));
    // Held to a fifth of the thinnest half extent, so that the margin does not swallow a thin box:
    // a half extent of 0.05 gives 0.01, and from 0.2 up the usual 0.04 applies.
    b->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
    shape = std::move(b);
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
    // Bullet's sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 2,
    // 1) gives 1.
    const float r = std::max(std::abs(sphere->Radius()) * std::max({scale.x, scale.y, scale.z}), kMin);
    shape = std::make_unique<btSphereShape>(r);
  } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c)) {
    const float r = std::max(capsule->ScaledRadius(scale), kMin);
    // Bullet takes the length between the cap centres: height 2 with radius 0.5 leaves 1. A height
    // below the diameter gives 0, which is a sphere.
    const float cylinder = std::max(capsule->ScaledHeight(scale) - 2.f * r, 0.f);
    switch (capsule->Direction()) {
      case 0: shape = std::make_unique<btCapsuleShapeX>(r, cylinder); break;
      case 2: shape = std::make_unique<btCapsuleShapeZ>(r, cylinder); break;
      default: shape = std::make_unique<btCapsuleShape>(r, cylinder); break;
    }
  } else {
    const float r = kMin;
    shape = std::make_unique<btSphereShape>(r);
  }
  // Raycast uses this pointer to get from the shape it hit back to the collider.
  shape->setUserPointer(&c);
  s.shape = std::move(shape);
  s.shapeScale = scale;
  s.shapeDirty = false;
}

void PhysicsWorld::Impl::AddStatic(Collider& c) {
  auto& s = *c.State();
  const glm::vec3 scale = AbsScale(c.GetNode());
  if (s.shapeDirty || !s.shape || !SameScale(scale, s.shapeScale)) {
    // The object points at the shape that BuildShape is about to replace, so it goes first.
    if (s.object) world.removeCollisionObject(s.object.get());
    s.object.reset();
    BuildShape(c, scale);
  }
  s.lastPose = WorldPose(c.GetNode());
  const glm::vec3 p = s.lastPose.position + s.lastPose.rotation * ScaledCenter(c, s.shapeScale);
  if (!s.object) {
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setUserPointer(&c);
    s.object->setFriction(c.Friction());
    s.object->setRestitution(c.Bounciness());
    s.object->setWorldTransform(ToBt(p, s.lastPose.rotation));
    world.addCollisionObject(s.object.get(), kStaticGroup, btBroadphaseProxy::AllFilter ^ kStaticGroup);
  } else {
    s.object->setWorldTransform(ToBt(p, s.lastPose.rotation));
    s.object->setFriction(c.Friction());
    s.object->setRestitution(c.Bounciness());
    // The world is set not to refresh the bounds of static objects by itself, so a moved one would
    // otherwise keep its old place in the broadphase.
    world.updateSingleAabb(s.object.get());
  }
}

void PhysicsWorld::Impl::RemoveStatic(Collider& c) {
  auto& s = *c.State();
  if (!s.object) return;
  world.removeCollisionObject(s.object.get());
  s.object.reset();
}

// Colliders come first because their owners decide which bodies need a rebuild; joints come after
// the bodies because their frames depend on the new centres of mass.
void PhysicsWorld::Impl::EnsureTopology() {
  if (!topologyDirty) return;
  topologyDirty = false;
  for (Collider* c : colliders) {
    auto& s = *c->State();
    Rigidbody* owner = OwnerOf(*c);
    if (owner != s.body) {
      if (s.body) s.body->State()->shapeDirty = true;
      if (owner) owner->State()->shapeDirty = true;
      s.body = owner;
    } else if (s.shapeDirty && owner) {
      owner->State()->shapeDirty = true;
    }
    if (owner) {
      RemoveStatic(*c);
    } else {
      if (s.shapeDirty) RemoveStatic(*c);
      AddStatic(*c);
    }
  }
  for (Rigidbody* rb : bodies) {
    if (rb->State()->shapeDirty) RebuildBody(*rb);
  }
  UpdateJoints(Time::FixedDeltaTime());
  if (orderDirty) {
    orderDirty = false;
    for (Rigidbody* rb : bodies) rb->State()->depth = DepthOf(rb->GetNode());
    std::stable_sort(bodies.begin(), bodies.end(),
                     [](Rigidbody* a, Rigidbody* b) { return a->State()->depth < b->State()->depth; });
  }
}

void PhysicsWorld::Impl::RebuildBody(Rigidbody& rb) {
  auto& s = *rb.State();
  s.shapeDirty = false;
  // Tells joints on this body that their frames are out of date.
  ++s.generation;
  const Pose pose = WorldPose(rb.GetNode());
  const glm::quat invRot = glm::inverse(pose.rotation);
  s.builtScale = AbsScale(rb.GetNode());

  struct Part {
    Collider* c;
    glm::vec3 position;  // in the body node's unscaled frame
    glm::quat rotation;
    float volume;
  };
  std::vector<Part> parts;
  float totalVolume = 0.f;
  glm::vec3 weighted(0.f);
  float friction = 0.f, bounce = 0.f;
  for (Collider* c : colliders) {
    if (c->State()->body != &rb) continue;
    const glm::vec3 scale = AbsScale(c->GetNode());
    if (c->State()->shapeDirty || !c->State()->shape || !SameScale(scale, c->State()->shapeScale)) BuildShape(*c, scale);
    const Pose cp = WorldPose(c->GetNode());
    // Takes the collider's pose out of world space into the body's frame. The volume floor keeps
    // the total above zero for a flat shape, which the divisions below rely on.
    Part part{c, invRot * (cp.position + cp.rotation * ScaledCenter(*c, scale) - pose.position),
              glm::normalize(invRot * cp.rotation), std::max(c->Volume(scale), 1e-9f)};
    totalVolume += part.volume;
    weighted += part.position * part.volume;
    friction += c->Friction();
    bounce += c->Bounciness();
    parts.push_back(part);
  }

  const bool wasIn = s.inDynamicsWorld;
  WithdrawBody(rb);
  const float mass = rb.Mass();
  btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);  // a 0.5-radius ball when there is no shape
  glm::vec3 com(0.f);
  auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(parts.size()));
  if (!parts.empty()) {
    // Volumes weight the centre of mass and share out the mass, as with one density throughout.
    // Volumes 1 and 3 at x = 0 and 4 put it at x = 12 / 4 = 3, and a mass of 8 splits into 2 and
    // 6.
    com = weighted / totalVolume;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& p : parts) {
      const glm::vec3 offset = p.position - com;
      compound->addChildShape(ToBt(offset, p.rotation), p.c->State()->shape.get());
      const float m = mass * p.volume / totalVolume;
      btVector3 local;
      p.c->State()->shape->calculateLocalInertia(m, local);
      const btMatrix3x3 r(ToBt(p.rotation));
      btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
      // Turns the part's principal moments from its own axes to the body's.
      tensor += r * diag * r.transpose();
      const btVector3 d = ToBt(offset);
      const btMatrix3x3 dd(d.x() * d.x(), d.x() * d.y(), d.x() * d.z(), d.y() * d.x(), d.y() * d.y(), d.y() * d.z(),
                           d.z() * d.x(), d.z() * d.y(), d.z() * d.z());
      const btScalar d2 = d.length2();
      // The parallel axis theorem, m(d²I − ddᵀ): a part of mass 3 at offset (2, 0, 0) adds nothing
      // about x and 12 about y and z.
      tensor += btMatrix3x3(d2, 0, 0, 0, d2, 0, 0, 0, d2).scaled(btVector3(m, m, m)) - dd.scaled(btVector3(m, m, m));
    }
    // setMassProps takes a diagonal, so the tensor's other entries are not used. The floor keeps
    // each moment above zero, since Bullet reads zero as an axis that cannot turn.
    inertia = btVector3(std::max(tensor[0][0], 1e-6f * mass), std::max(tensor[1][1], 1e-6f * mass),
                        std::max(tensor[2][2], 1e-6f * mass));
    s.body->setCollisionShape(compound.get());
    s.body->setFriction(friction / static_cast<float>(parts.size()));
    s.body->setRestitution(bounce / static_cast<float>(parts.size()));
  } else {
    s.body->setCollisionShape(&s.empty);
  }
  s.compound = std::move(compound);
  s.comOffset = btTransform(btQuaternion::getIdentity(), ToBt(com));
  const btTransform t = ToBt(pose.position, pose.rotation) * s.comOffset;
  s.body->setWorldTransform(t);
  s.body->setInterpolationWorldTransform(t);
  s.lastPose = pose;
  rb.ApplyMaterial();
  if (rb.IsKinematic()) {
    s.body->setMassProps(0, btVector3(0, 0, 0));
  } else {
    s.body->setMassProps(mass, inertia);
  }
  s.body->updateInertiaTensor();
  if (parts.empty()) {
    // A body without colliders still moves and can be held by joints, but its placeholder shape
    // must not push others.
    s.body->setCollisionFlags(s.body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  } else {
    s.body->setCollisionFlags(s.body->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  if (wasIn || s.registered) InsertBody(rb);
  if (!rb.IsKinematic()) s.body->activate(true);
}

void PhysicsWorld::Impl::SyncIn() {
  for (Rigidbody* rb : bodies) {
    auto& s = *rb->State();
    if (!SameScale(AbsScale(rb->GetNode()), s.builtScale)) RebuildBody(*rb);
    const Pose pose = WorldPose(rb->GetNode());
    if (rb->IsKinematic()) {
      // The interpolation transform is left as it was: Bullet derives a kinematic body's velocity
      // from the move between the two.
      s.body->setWorldTransform(ToBt(pose.position, pose.rotation) * s.comOffset);
      s.lastPose = pose;
    } else if (!SamePose(pose, s.lastPose)) {
      // Moved by code: the body jumps there and keeps its velocity.
      const btTransform t = ToBt(pose.position, pose.rotation) * s.comOffset;
      s.body->setWorldTransform(t);
      s.body->setInterpolationWorldTransform(t);
      s.body->activate(true);
      s.lastPose = pose;
    }
  }
  for (Collider* c : colliders) {
    auto& s = *c->State();
    if (!s.object) continue;
    const Pose pose = WorldPose(c->GetNode());
    if (SamePose(pose, s.lastPose)) continue;
    AddStatic(*c);
  }
}

void PhysicsWorld::Impl::SyncOut() {
  // Parents come first in the list: writing a parent's pose carries its child nodes along, and a
  // child's own world pose has to be set after that.
  for (Rigidbody* rb : bodies) {
    if (rb->IsKinematic()) continue;
    auto& s = *rb->State();
    btRigidBody& body = *s.body;
    if (!Finite(body.getWorldTransform()) || !Finite(body.getLinearVelocity()) || !Finite(body.getAngularVelocity())) {
      // A blown-up solve: put the body back where its node was, at rest.
      ++nanResets;
      log::Error("Physics: body on \"" + rb->GetNode().Path() + "\" became non-finite; reset to its last pose");
      const btTransform t = ToBt(s.lastPose.position, s.lastPose.rotation) * s.comOffset;
      body.setWorldTransform(t);
      body.setInterpolationWorldTransform(t);
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.clearForces();
      continue;
    }
    // A sleeping body deeper down is still written, since an ancestor handled earlier in this loop
    // may have carried its node away.
    if (!body.isActive() && s.depth == 0) continue;  // asleep at a root: the node has not moved
    const btTransform t = body.getWorldTransform() * s.comOffset.inverse();
    Pose pose{ToGlm(t.getOrigin()), glm::normalize(ToGlm(t.getRotation()))};
    Node& node = rb->GetNode();
    node.SetPosition(pose.position);
    node.SetRotation(pose.rotation);
    s.lastPose = pose;
  }
}

// ---------------------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::Instance() { return EngineState::Part<PhysicsWorld>(); }

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
    log::Warning("Physics: non-finite gravity ignored");
    return;
  }
  gravity_ = gravity;
  impl_->world.setGravity(ToBt(gravity));
  for (Rigidbody* rb : impl_->bodies) {
    // Bullet's setGravity also writes the new value into bodies, so those that opted out are set
    // back to zero.
    if (!rb->UseGravity()) rb->State()->body->setGravity(btVector3(0, 0, 0));
    else rb->State()->body->activate(true);
  }
}

void PhysicsWorld::Reset() {
  SetGravity({0.f, -9.81f, 0.f});
  steps_ = 0;
}

void PhysicsWorld::Step(float dt) {
  (void)kRegistered;
  if (!(dt > 0.f) || !std::isfinite(dt)) return;
  impl_->EnsureTopology();
  impl_->SyncIn();
  // Needed even right after EnsureTopology: the force caps follow the present joint angles, SyncIn
  // may have rebuilt a body, and dt can differ from the fixed step used there.
  impl_->UpdateJoints(dt);
  btDiscreteDynamicsWorld& world = impl_->world;
  if (world.getNumCollisionObjects() == 0 && world.getNumConstraints() == 0) {
    // Nothing to simulate (a level without bodies or colliders): Bullet's step would only
    // walk its empty phases. The broadphase is still ticked, as the step would, so that its
    // incremental state is the same when objects arrive.
    impl_->broadphase.calculateOverlappingPairs(&impl_->dispatcher);
  } else {
    // Zero substeps makes Bullet take one step of exactly dt, with no time carried over to the
    // next call.
    world.stepSimulation(dt, 0, dt);
  }
  impl_->SyncOut();
  ++steps_;
}

std::size_t PhysicsWorld::BodyCount() const { return impl_->bodies.size(); }

std::size_t PhysicsWorld::StaticColliderCount() const {
  impl_->EnsureTopology();
  std::size_t n = 0;
  for (Collider* c : impl_->colliders) n += c->State()->object ? 1 : 0;
  return n;
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit* hit) {
  const float len = glm::length(direction);
  if (!(len > 1e-5f) || !(maxDistance > 0.f) || !std::isfinite(len)) return false;
  impl_->EnsureTopology();
  // Lets the ray see nodes that were moved since the last step.
  impl_->SyncIn();
  const glm::vec3 dir = direction / len;
  // The end point must be finite for Bullet, so an unlimited ray is cut off at this length.
  const float reach = std::isfinite(maxDistance) ? maxDistance : 1e6f;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  // Remembers which child of a compound shape the closest hit was on.
  struct Closest : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int child = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      // For a compound, Bullet reports the index of the child in this field. A closer hit replaces
      // the value, so what is left at the end belongs to the hit kept by the base class.
      child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
  } cb(from, to);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  if (hit) {
    hit->point = ToGlm(cb.m_hitPointWorld);
    hit->normal = ToGlm(cb.m_hitNormalWorld);
    // The fraction runs along the ray from start to end, so 0.25 of a reach of 20 gives 5.
    hit->distance = cb.m_closestHitFraction * reach;
    const btCollisionShape* shape = cb.m_collisionObject->getCollisionShape();
    // Bodies with colliders carry a compound whose children point at those colliders; a static
    // object has its collider's shape directly.
    if (shape->isCompound()) {
      auto* compound = static_cast<const btCompoundShape*>(shape);
      shape = (cb.child >= 0 && cb.child < compound->getNumChildShapes()) ? compound->getChildShape(cb.child) : nullptr;
    }
    hit->collider = shape ? static_cast<Collider*>(shape->getUserPointer()) : nullptr;
  }
  return true;
}

}  // namespace engine::physics
