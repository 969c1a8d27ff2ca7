/*
 * Links two bodies, or a body and the world, through a Bullet six-degree-of-freedom spring
 * constraint. The component's setters check and store values and raise dirty flags on the joint's
 * state; they do not touch Bullet. The world's half reads those flags in UpdateJoints, which finds
 * the bodies, builds or drops the constraint and then applies limits and drives to it. A
 * constraint refers to the bodies' Bullet objects, so it has to be dropped before either of them
 * goes.
 */
#include "engine/physics/ConfigurableJoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"
#include "engine/physics/BulletState.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics {

namespace {
constexpr float kDeg2Rad = 3.14159265358979f / 180.f;
constexpr float kMaxYLimit = 89.f;  // the middle axis of the joint's angle order must stay off ±90°

PhysicsWorld::Impl& World() { return PhysicsWorld::Instance().Internal(); }
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// An infinite maximumForce passes, because it is the default and means the drive has no cap; NaN
// is refused.
bool FiniteDrive(const JointDrive& d) {
  return std::isfinite(d.positionSpring) && std::isfinite(d.positionDamper) && !std::isnan(d.maximumForce);
}
}  // namespace

ConfigurableJoint::ConfigurableJoint() : state_(std::make_unique<detail::JointState>()) {}

ConfigurableJoint::~ConfigurableJoint() {
  if (state_->registered) World().RemoveJoint(*this);
}

void ConfigurableJoint::OnEnable() { World().AddJoint(*this); }
void ConfigurableJoint::OnDisable() { World().RemoveJoint(*this); }

// Stores the request; UpdateJoints acts on it later. With rebuild false the existing constraint is
// kept and gets new parameters, with true it is dropped and made again.
void ConfigurableJoint::Changed(bool rebuild) {
  state_->paramsDirty = true;
  if (rebuild) state_->rebuild = true;
}

// The first cross product gives Z, the second a Y square to both, so the secondary axis need not
// be perpendicular. Axis (1,0,0) with secondary (1,1,0) gives forward (0,0,1) and up (0,1,0), the
// same as secondary (0,1,0) would.
glm::quat ConfigurableJoint::AxesFrame(const glm::vec3& axis, const glm::vec3& secondaryAxis) {
  const glm::vec3 right = axis;
  const glm::vec3 forward = Normalize(glm::cross(axis, secondaryAxis));
  const glm::vec3 up = Normalize(glm::cross(forward, right));
  return LookRotation(forward, up);
}

void ConfigurableJoint::SetConnectedBody(Rigidbody* body) {
  if (connectedBody_.Get() == body) return;
  connectedBody_ = Ref<Rigidbody>(body);
  // The captured flag is left alone: BuildConstraint compares the connected body with the one it
  // captured for, and takes new frames when they differ.
  Changed(true);
}

void ConfigurableJoint::SetAnchor(const glm::vec3& anchor) {
  if (!Finite(anchor)) {
    log::Warning("ConfigurableJoint: non-finite anchor ignored");
    return;
  }
  anchor_ = anchor;
  state_->captured = false;  // frames are taken again from the present pose
  Changed(true);
}

// No rebuild is needed, as ApplyJointParams writes the new origin into the live constraint. While
// automatic configuration is on, the next capture of the frames overwrites this value.
void ConfigurableJoint::SetConnectedAnchor(const glm::vec3& anchor) {
  if (!Finite(anchor)) {
    log::Warning("ConfigurableJoint: non-finite connected anchor ignored");
    return;
  }
  connectedAnchor_ = anchor;
  Changed(false);
}

void ConfigurableJoint::SetAxis(const glm::vec3& axis) {
  if (!Finite(axis)) {
    log::Warning("ConfigurableJoint: non-finite axis ignored");
    return;
  }
  axis_ = axis;
  state_->captured = false;
  Changed(true);
}

void ConfigurableJoint::SetSecondaryAxis(const glm::vec3& axis) {
  if (!Finite(axis)) {
    log::Warning("ConfigurableJoint: non-finite secondary axis ignored");
    return;
  }
  secondaryAxis_ = axis;
  state_->captured = false;
  Changed(true);
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool world) {
  // Setting the same value again must not clear captured, or the present pose would become the new
  // rest pose.
  if (configuredInWorldSpace_ == world) return;
  configuredInWorldSpace_ = world;
  state_->captured = false;
  Changed(true);
}

void ConfigurableJoint::SetMotion(int axis, JointMotion motion) {
  if (axis < 0 || axis > 5) {
    log::Warning("ConfigurableJoint: no axis " + std::to_string(axis));
    return;
  }
  motion_[axis] = motion;
  Changed(false);
}

void ConfigurableJoint::SetLinearLimit(float limit) {
  if (!std::isfinite(limit)) return log::Warning("ConfigurableJoint: non-finite limit ignored");
  linearLimit_ = std::abs(limit);
  Changed(false);
}

void ConfigurableJoint::SetAngularXLimits(float low, float high) {
  if (!std::isfinite(low) || !std::isfinite(high)) return log::Warning("ConfigurableJoint: non-finite limit ignored");
  // The two limits may come in either order, since ApplyJointParams sorts them.
  lowAngularXLimit_ = std::clamp(low, -180.f, 180.f);
  highAngularXLimit_ = std::clamp(high, -180.f, 180.f);
  Changed(false);
}

void ConfigurableJoint::SetAngularYLimit(float limit) {
  if (!std::isfinite(limit)) return log::Warning("ConfigurableJoint: non-finite limit ignored");
  angularYLimit_ = std::min(std::abs(limit), kMaxYLimit);
  Changed(false);
}

void ConfigurableJoint::SetAngularZLimit(float limit) {
  if (!std::isfinite(limit)) return log::Warning("ConfigurableJoint: non-finite limit ignored");
  angularZLimit_ = std::min(std::abs(limit), 180.f);
  Changed(false);
}

void ConfigurableJoint::SetAngularXDrive(const JointDrive& drive) {
  if (!FiniteDrive(drive)) return log::Warning("ConfigurableJoint: non-finite drive ignored");
  angularXDrive_ = {std::max(drive.positionSpring, 0.f), std::max(drive.positionDamper, 0.f),
                    std::max(drive.maximumForce, 0.f)};
  Changed(false);
}

void ConfigurableJoint::SetAngularYZDrive(const JointDrive& drive) {
  if (!FiniteDrive(drive)) return log::Warning("ConfigurableJoint: non-finite drive ignored");
  angularYZDrive_ = {std::max(drive.positionSpring, 0.f), std::max(drive.positionDamper, 0.f),
                     std::max(drive.maximumForce, 0.f)};
  Changed(false);
}

void ConfigurableJoint::SetTargetRotation(const glm::quat& rotation) {
  const float len = glm::length(rotation);
  if (!Finite(rotation) || !(len > 1e-6f)) {
    log::Warning("ConfigurableJoint: target rotation is not a rotation; ignored");
    return;
  }
  targetRotation_ = rotation / len;
  Changed(false);
}

void ConfigurableJoint::SetEnableCollision(bool on) {
  if (enableCollision_ == on) return;
  enableCollision_ = on;
  // Bullet takes the collision choice when the constraint is added to the world, so changing it
  // needs a new one.
  Changed(true);
}

bool ConfigurableJoint::IsSimulated() const { return state_->constraint != nullptr; }

// Refreshes Bullet's cached frames, then gives the own body's frame (B) as seen from the connected
// one (A). The two were aligned at capture, so the starting pose gives the identity, and a body
// since turned 30° about joint X against the world gives 30° about X.
glm::quat ConfigurableJoint::CurrentRotation() const {
  if (!state_->constraint) return glm::quat(1, 0, 0, 0);
  auto& c = *state_->constraint;
  c.calculateTransforms();
  btQuaternion q;
  (c.getCalculatedTransformA().getBasis().inverse() * c.getCalculatedTransformB().getBasis()).getRotation(q);
  return glm::normalize(ToGlm(q));
}

// ---------------------------------------------------------------------------------------------
// The world's side.

void PhysicsWorld::Impl::AddJoint(ConfigurableJoint& j) {
  auto& s = *j.State();
  if (s.registered) return;
  s.registered = true;
  s.rebuild = true;
  s.paramsDirty = true;
  joints.push_back(&j);
  // Nothing is built yet; the flag makes the next EnsureTopology reach UpdateJoints, by which time
  // both bodies may have been added.
  topologyDirty = true;
}

void PhysicsWorld::Impl::RemoveJoint(ConfigurableJoint& j) {
  auto& s = *j.State();
  if (!s.registered) return;
  s.registered = false;
  // The captured frames stay in the state, so a joint that is disabled and enabled again with the
  // same connected body keeps its old rest pose.
  DropConstraint(j);
  joints.erase(std::remove(joints.begin(), joints.end(), &j), joints.end());
}

void PhysicsWorld::Impl::DropConstraint(ConfigurableJoint& j) {
  auto& s = *j.State();
  if (!s.constraint) return;
  // The world holds a plain pointer to the constraint, so it is taken out before the constraint is
  // destroyed.
  world.removeConstraint(s.constraint.get());
  s.constraint.reset();
  s.own = s.conn = nullptr;
  s.rebuild = true;
  s.paramsDirty = true;
}

// Called while the body's Bullet object still exists. The joints stay in the list, so UpdateJoints
// can build them again once the body is back in the world.
void PhysicsWorld::Impl::ReleaseJointsOf(Rigidbody& rb) {
  for (ConfigurableJoint* j : joints) {
    auto& s = *j->State();
    if (s.own == &rb || s.conn == &rb) DropConstraint(*j);
  }
}

void PhysicsWorld::Impl::UpdateJoints(float dt) {
  // A zero, negative or NaN step would break the division by dt² in ApplyJointParams.
  if (!(dt > 0.f)) dt = 0.02f;
  for (ConfigurableJoint* j : joints) {
    auto& s = *j->State();
    Rigidbody* own = nullptr;
    for (Rigidbody* rb : j->GetNode().GetComponents<Rigidbody>()) {
      if (rb->InWorld()) {
        own = rb;
        break;
      }
    }
    Rigidbody* conn = j->ConnectedBody();
    // A joint connected to its own body is treated as one fixed to the world.
    if (conn == own) conn = nullptr;
    if (!own || (conn && !conn->InWorld())) {
      DropConstraint(*j);
      continue;
    }
    // The generation counters catch a body whose shape was rebuilt: its centre of mass may have
    // moved, and the constraint's frames are relative to that.
    const bool stale = !s.constraint || s.rebuild || s.own != own || s.conn != conn ||
                       s.ownGeneration != own->State()->generation ||
                       (conn && s.connGeneration != conn->State()->generation);
    if (stale) {
      DropConstraint(*j);
      s.own = own;
      s.conn = conn;
      BuildConstraint(*j);
    }
    // The stiffness caps depend on the step length, so a new dt refreshes them even when no
    // parameter changed.
    if (s.paramsDirty || s.capStep != dt) ApplyJointParams(*j, dt);
    if (s.finiteForce) {
      // Cap each drive's spring torque (stiffness × angle error) at its maximum force.
      auto& c = *s.constraint;
      c.calculateTransforms();
      for (int i = 0; i < 3; ++i) {
        const JointDrive& d = i == 0 ? j->AngularXDrive() : j->AngularYZDrive();
        if (!(d.positionSpring > 0.f) || std::isinf(d.maximumForce)) continue;
        const float err = std::abs(c.getAngle(i) - s.equilibrium[i]);
        const float spring = std::min(d.positionSpring, s.stiffnessCap[i]);
        // With spring 100 and maximum 10, an error of 0.5 rad gives min(100, 10 / 0.5) = 20 and a
        // torque of 10; at 0.05 rad the quotient is 200, so 100 stays. The 1e-6 test avoids a
        // division by zero at the goal.
        const float k = err > 1e-6f ? std::min(spring, d.maximumForce / err) : spring;
        c.setStiffness(3 + i, k, false);
      }
    }
  }
}

void PhysicsWorld::Impl::BuildConstraint(ConfigurableJoint& j) {
  auto& s = *j.State();
  Rigidbody& own = *s.own;
  Rigidbody* conn = s.conn;
  // A rebuild for another reason, such as a changed shape, skips this block, so the joint's rest
  // pose survives it.
  if (!s.captured || s.capturedConn != conn) {
    // Take the joint frames from the present poses: both frames coincide now.
    const Pose ownPose = WorldPose(own.GetNode());
    const glm::quat axes = ConfigurableJoint::AxesFrame(j.Axis(), j.SecondaryAxis());
    const glm::quat frameRot = glm::normalize(j.ConfiguredInWorldSpace() ? axes : ownPose.rotation * axes);
    const glm::vec3 anchorWorld = own.GetNode().TransformPoint(j.Anchor());
    s.ownLocal = ToBt(ownPose.position, ownPose.rotation).inverse() * ToBt(anchorWorld, frameRot);
    if (j.AutoConfigureConnectedAnchor()) {
      j.connectedAnchor_ = conn ? conn->GetNode().InverseTransformPoint(anchorWorld) : anchorWorld;
    }
    const glm::vec3 connAnchorWorld = conn ? conn->GetNode().TransformPoint(j.ConnectedAnchor()) : j.ConnectedAnchor();
    if (conn) {
      const Pose connPose = WorldPose(conn->GetNode());
      s.connLocal = ToBt(connPose.position, connPose.rotation).inverse() * ToBt(connAnchorWorld, frameRot);
    } else {
      s.connLocal = ToBt(connAnchorWorld, frameRot);
    }
    s.captured = true;
    s.capturedConn = conn;
  }
  btRigidBody& ownBody = *own.State()->body;
  // Bullet places a body at its centre of mass, not at the node's origin, so the frame is moved
  // over. A centre of mass at (0, 0.5, 0) puts an anchor at the node's origin at (0, -0.5, 0).
  const btTransform frameOwn = own.State()->comOffset.inverse() * s.ownLocal;
  btRigidBody& connBody = conn ? *conn->State()->body : btTypedConstraint::getFixedBody();
  const btTransform frameConn = conn ? conn->State()->comOffset.inverse() * s.connLocal : s.connLocal;
  // The connected body is A and the own body B; CurrentRotation, the setFrames calls and the
  // inertia axes rely on this order.
  s.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(connBody, ownBody, frameConn, frameOwn, RO_XYZ);
  // Firmer angular stops, so that a strong drive does not push far past a limit.
  for (int axis = 3; axis < 6; ++axis) s.constraint->setParam(BT_CONSTRAINT_STOP_ERP, 0.5f, axis);
  world.addConstraint(s.constraint.get(), !j.EnableCollision());
  s.ownGeneration = own.State()->generation;
  s.connGeneration = conn ? conn->State()->generation : 0;
  s.rebuild = false;
  s.paramsDirty = true;
}

namespace {
// A body's moment of inertia about a world axis (infinite for a fixed one).
float InertiaAbout(const Rigidbody* rb, const btVector3& axis) {
  // Infinity means this side sets no bound, so the minimum taken in ApplyJointParams falls to the
  // other body.
  if (!rb || rb->IsKinematic()) return std::numeric_limits<float>::infinity();
  const btRigidBody& body = *rb->State()->body;
  const float inv = axis.dot(body.getInvInertiaTensorWorld() * axis);
  return inv > 0.f ? 1.f / inv : std::numeric_limits<float>::infinity();
}
}  // namespace

void PhysicsWorld::Impl::ApplyJointParams(ConfigurableJoint& j, float dt) {
  auto& s = *j.State();
  s.paramsDirty = false;
  auto& c = *s.constraint;
  // Springs act explicitly over a step: keep stiffness × dt² within the lighter body's inertia,
  // well inside the stable range, so that no authored strength can blow the joint up.
  s.capStep = dt;
  c.calculateTransforms();
  for (int i = 0; i < 3; ++i) {
    const btVector3 axis = c.getCalculatedTransformB().getBasis().getColumn(i);
    // An inertia of 0.1 with a step of 0.02 s allows a stiffness of 0.1 / 0.0004 = 250.
    s.stiffnessCap[i] = std::min(InertiaAbout(s.own, axis), InertiaAbout(s.conn, axis)) / (dt * dt);
  }

  // The connected anchor may have been moved since the frames were taken.
  btTransform connLocal = s.connLocal;
  if (s.conn) {
    // connLocal lives in the node's unscaled frame while the anchor is in local units: a world
    // scale of 2 turns an x of 0.5 into 1.
    connLocal.setOrigin(ToBt(glm::abs(s.conn->GetNode().LossyScale()) * j.ConnectedAnchor()));
    s.connLocal = connLocal;
    c.setFrames(s.conn->State()->comOffset.inverse() * connLocal, c.getFrameOffsetB());
  } else {
    connLocal.setOrigin(ToBt(j.ConnectedAnchor()));
    s.connLocal = connLocal;
    c.setFrames(connLocal, c.getFrameOffsetB());
  }

  btVector3 lo, hi;
  // Equal limits lock an axis, and a lower limit above the upper one is how Bullet marks it free.
  for (int i = 0; i < 3; ++i) {
    switch (j.Motion(i)) {
      case JointMotion::Locked: lo[i] = 0; hi[i] = 0; break;
      case JointMotion::Limited: lo[i] = -j.LinearLimit(); hi[i] = j.LinearLimit(); break;
      case JointMotion::Free: lo[i] = 1; hi[i] = -1; break;
    }
  }
  c.setLinearLowerLimit(lo);
  c.setLinearUpperLimit(hi);
  // Bullet measures the limit of the first angle with the opposite sign of its drive angle.
  const float ranges[3][2] = {{-std::max(j.LowAngularXLimit(), j.HighAngularXLimit()),
                               -std::min(j.LowAngularXLimit(), j.HighAngularXLimit())},
                              {-j.AngularYLimit(), j.AngularYLimit()},
                              {-j.AngularZLimit(), j.AngularZLimit()}};
  // With X limits of -20 and 70, the first row holds -70 and 20: both the signs and the order are
  // turned round.
  for (int i = 0; i < 3; ++i) {
    switch (j.Motion(3 + i)) {
      case JointMotion::Locked: lo[i] = 0; hi[i] = 0; break;
      case JointMotion::Limited: lo[i] = ranges[i][0] * kDeg2Rad; hi[i] = ranges[i][1] * kDeg2Rad; break;
      case JointMotion::Free:
        if (i == 1) {  // the middle angle is kept off its ±90° singularity
          lo[i] = -kMaxYLimit * kDeg2Rad;
          hi[i] = kMaxYLimit * kDeg2Rad;
        } else {
          lo[i] = 1;
          hi[i] = -1;
        }
        break;
    }
  }
  c.setAngularLowerLimit(lo);
  c.setAngularUpperLimit(hi);

  // Drives: the joint turns toward the inverse of the target rotation.
  const btMatrix3x3 goal(ToBt(glm::inverse(j.TargetRotation())));
  btVector3 angles;
  // The angles are taken in the same X-Y-Z order as the constraint, so each can serve as the
  // equilibrium of its own axis.
  btGeneric6DofSpring2Constraint::matrixToEulerXYZ(goal, angles);
  s.equilibrium = angles;
  s.finiteForce = false;
  for (int i = 0; i < 3; ++i) {
    const JointDrive& d = i == 0 ? j.AngularXDrive() : j.AngularYZDrive();
    const bool on = d.positionSpring > 0.f || d.positionDamper > 0.f;
    c.enableSpring(3 + i, on);
    if (on) {
      c.setStiffness(3 + i, std::min(d.positionSpring, s.stiffnessCap[i]), false);
      c.setDamping(3 + i, d.positionDamper, true);
      c.setEquilibriumPoint(3 + i, angles[i]);
      if (std::isfinite(d.maximumForce) && d.positionSpring > 0.f) s.finiteForce = true;
    }
  }
  // A sleeping body would not respond to changed limits or targets until something else woke it.
  if (s.own) s.own->State()->body->activate(true);
  if (s.conn) s.conn->State()->body->activate(true);
}

}  // namespace engine::physics
