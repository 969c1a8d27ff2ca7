// The joint rotation utility: joint targets for axis frames and wanted rotations.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/physics/ConfigurableJoint.h"
#include "game/ragdoll/JointRotationExtensions.h"

using ActiveRagdoll::JointRotationExtensions;
using engine::physics::ConfigurableJoint;

namespace {

bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Rotation axis and angle of a unit quaternion (angle in degrees, 0..180).
void AxisAngle(glm::quat q, glm::vec3& axis, float& degrees) {
  // q and -q are the same rotation. Choosing the one with w >= 0 keeps the angle within 180
  // degrees; otherwise a turn of 40 degrees could come out as 320 about the opposite axis.
  if (q.w < 0) q = -q;
  // Rounding can push w slightly above 1, where sqrt and acos would give NaN, so both are clamped.
  const float s = std::sqrt(std::max(0.f, 1.f - q.w * q.w));
  degrees = 2.f * std::acos(std::min(1.f, q.w)) * 57.2957795f;
  // A turn close to zero has no usable axis, so the zero vector is returned rather than a division
  // by a tiny s.
  axis = s > 1e-4f ? glm::vec3(q.x, q.y, q.z) / s : glm::vec3(0.f);
}

struct Frame {
  const char* name;
  glm::vec3 axis, secondary;
  // Where the frame puts joint-space x, y and z (the identity for degenerate frames).
  glm::vec3 x, y, z;
};

// Joint x is the normalised axis, z is the cross product of axis and secondary, and y is z cross
// x. For AlongZ, (0,0,1) cross (0,1,0) gives z = (-1,0,0). Parallel or zero axes span no plane, so
// those rows expect the identity frame.
const Frame kFrames[] = {
    {"Default", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"AlongZ", {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    {"Unnormalised", {0, 3, 0}, {2, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {"SecondaryNotPerpendicular", {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"ParallelAxes", {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"ZeroPrimary", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"ZeroSecondary", {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"Tiny", {1e-6f, 0, 0}, {0, 1e-6f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};

struct Turn {
  glm::vec3 startEuler, targetEuler;
};
// Start equals target both at zero and at a turned start, so the identity result is tested in each
// situation.
const Turn kTurns[] = {
    {{0, 0, 0}, {0, 0, 0}},   {{0, 0, 0}, {40, 0, 0}},     {{0, 0, 0}, {0, -60, 0}},
    {{10, 20, 30}, {10, 20, 30}}, {{10, 20, 30}, {-45, 90, 180}}, {{0, 180, 0}, {90, 0, 0}},
};

// Members are initialised in the order they are declared: app has to come before node, and node
// before joint.
class JointRotationTest : public ::testing::Test {
 protected:
  engine::App app;
  engine::Node& node = app.GetScene().CreateNode("Joint");
  ConfigurableJoint& joint = node.AddComponent<ConfigurableJoint>();
};

TEST_F(JointRotationTest, TargetsAreTheWantedTurnSeenInJointSpace) {
  for (const Frame& f : kFrames) {
    for (const Turn& t : kTurns) {
      for (const bool world : {false, true}) {
        SCOPED_TRACE(std::string(f.name) + (world ? " world" : " local"));
        // One joint serves all combinations, so both axes and the space are set again on each
        // pass.
        joint.SetAxis(f.axis);
        joint.SetSecondaryAxis(f.secondary);
        joint.SetConfiguredInWorldSpace(world);
        const glm::quat start = engine::Euler(t.startEuler), target = engine::Euler(t.targetEuler);
        if (world) {
          JointRotationExtensions::SetTargetRotation(joint, target, start);
        } else {
          JointRotationExtensions::SetTargetRotationLocal(joint, target, start);
        }
        const glm::quat r = joint.TargetRotation();
        ASSERT_TRUE(Finite(r));
        // The turn back from the target to the start, in the axes' space ...
        const glm::quat p = world ? start * glm::inverse(target) : glm::inverse(target) * start;
        glm::vec3 pAxis, rAxis;
        float pAngle, rAngle;
        AxisAngle(glm::normalize(p), pAxis, pAngle);
        AxisAngle(r, rAxis, rAngle);
        // ... is the same turn about the same axis written in joint coordinates.
        EXPECT_NEAR(rAngle, pAngle, 0.05f);
        if (pAngle > 0.1f) {
          // The dot products are the components of the axis along the frame's directions. In
          // AlongZ, a turn about (0,0,1) becomes one about joint x, (1,0,0).
          const glm::vec3 inJoint(glm::dot(pAxis, f.x), glm::dot(pAxis, f.y), glm::dot(pAxis, f.z));
          EXPECT_NEAR(glm::length(rAxis - inJoint), 0.f, 1e-3f);
        }
        if (t.startEuler == t.targetEuler) {
          // The absolute value accepts both signs, since w = 1 and w = -1 both mean no rotation.
          EXPECT_GT(std::abs(r.w), 1.f - 1e-6f) << "a target equal to the start is the identity";
        }
      }
    }
  }
}

TEST_F(JointRotationTest, TheWrongSpaceIsReportedAndTheJointStillUpdated) {
  engine::log::Capture capture;
  const glm::quat turn = engine::Euler(30, 0, 0);
  joint.SetConfiguredInWorldSpace(true);
  JointRotationExtensions::SetTargetRotationLocal(joint, turn, glm::quat(1, 0, 0, 0));
  EXPECT_TRUE(capture.Has(engine::log::Level::Error,
                          "SetTargetRotationLocal should not be used with joints that are configured in world space. "
                          "For world space joints, use SetTargetRotation."));
  // With the identity as start, inverse(target) * start is just the inverse of the turn.
  EXPECT_LT(engine::Angle(joint.TargetRotation(), glm::inverse(turn)), 1e-3f);

  // Earlier messages are dropped so that they cannot satisfy the next check.
  capture.Clear();
  joint.SetConfiguredInWorldSpace(false);
  JointRotationExtensions::SetTargetRotation(joint, glm::quat(1, 0, 0, 0), turn);
  EXPECT_TRUE(capture.Has(engine::log::Level::Error,
                          "SetTargetRotation must be used with joints that are configured in world space. For local "
                          "space joints, use SetTargetRotationLocal."));
  // Here the target is the identity, so start * inverse(target) is the start turn itself.
  EXPECT_LT(engine::Angle(joint.TargetRotation(), turn), 1e-3f);

  capture.Clear();
  JointRotationExtensions::SetTargetRotationLocal(joint, turn, turn);
  EXPECT_EQ(capture.Count(engine::log::Level::Error), 0u) << "the right space is silent";
}

}  // namespace
