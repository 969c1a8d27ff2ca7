// Configurable joints: drives toward target rotations, limits, anchors, and life in the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/App.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Prefab.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;
using namespace engine::physics;

namespace {

// One simulated step is 0.02 s, so a simulated second is 50 steps. Tests call app.Step with it for
// a single step and Seconds for longer runs.
constexpr float kStep = 0.02f;

// Rejects NaN as well as infinity in each component, which is what a simulation that has blown up
// leaves in a position or velocity.
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class JointFixture : public ::testing::Test {
 protected:
  // Rounds to the nearest step count rather than truncating, because a quotient such as 0.2f /
  // 0.02f may land just below 10 and lose a step. Seconds(3.f) runs 150 steps.
  void Seconds(float s) { app.Run(static_cast<int>(std::lround(s / kStep)), kStep); }

  // A kinematic anchor body with a driven limb below it, joined at the limb's origin.
  ConfigurableJoint& Limb(const glm::quat& startLocal = glm::quat(1, 0, 0, 0)) {
    base = &scene.CreateNode("Base");
    base->SetPosition({0, 2, 0});
    base->AddComponent<BoxCollider>().SetSize(glm::vec3(0.2f));
    base->AddComponent<Rigidbody>().SetIsKinematic(true);
    // The limb is a child of the base and keeps its origin there, so the distance between the two
    // positions is directly the joint's anchor error. Being a child also means that rotating or
    // deactivating the base carries the limb along.
    limb = &scene.CreateNode("Limb", base);
    limb->SetLocalRotation(startLocal);
    auto& box = limb->AddComponent<BoxCollider>();
    box.SetSize({0.2f, 0.6f, 0.2f});
    // The box sits below the node's origin, so gravity has a lever arm about the joint and can
    // make the limb swing or droop.
    box.SetCenter({0, -0.4f, 0});
    limbBody = &limb->AddComponent<Rigidbody>();
    auto& j = limb->AddComponent<ConfigurableJoint>();
    j.SetConnectedBody(base->GetComponent<Rigidbody>());
    // Motion indices 0 to 2 are the linear axes and 3 to 5 the angular X, Y and Z ones. Only the
    // linear ones are locked here; tests that need angular limits set 3 to 5 themselves.
    for (int i = 0; i < 3; ++i) j.SetMotion(i, JointMotion::Locked);
    const JointDrive drive{400.f, 10.f};
    j.SetAngularXDrive(drive);
    j.SetAngularYZDrive(drive);
    return j;
  }

  // Must stay declared before scene, whose initializer calls into it; members are initialized in
  // declaration order.
  App app;
  Scene& scene = app.GetScene();
  Node* base = nullptr;
  Node* limb = nullptr;
  // Like base and limb, a non-owning pointer that each Limb() call overwrites. It dangles once a
  // test destroys the object, until the next call.
  Rigidbody* limbBody = nullptr;
};

// ---------------------------------------------------------------------------------------------

struct DriveCase {
  // Becomes the test's name suffix through the generator lambda, so it has to be unique in the
  // suite and made of letters, digits or underscores.
  const char* name;
  // Neither unit length nor perpendicular is required: the cases include (1, 1, 0) and a secondary
  // parallel to the axis.
  glm::vec3 axis, secondary;
  glm::vec3 startEuler;  // the limb's local rotation when the joint is set up
  glm::vec3 turnEuler;   // the wanted turn, applied in the limb's local frame after the start
  bool worldSpace;
};

class DrivenJoint : public JointFixture, public ::testing::WithParamInterface<DriveCase> {};

// The target for a wanted local rotation, as the joint's conventions define it.
glm::quat TargetFor(const ConfigurableJoint& j, const glm::quat& start, const glm::quat& wanted, bool world) {
  const glm::quat w = ConfigurableJoint::AxesFrame(j.Axis(), j.SecondaryAxis());
  // Both orders reduce to the inverse of the turn. Locally wanted = start * turn, so
  // inverse(wanted) * start = inverse(turn); in world space wanted = turn * start, so start *
  // inverse(wanted) gives the same. A wanted turn of 40 degrees about X thus yields p as -40
  // degrees about X.
  const glm::quat p = world ? start * glm::inverse(wanted) : glm::inverse(wanted) * start;
  // Conjugating by w re-expresses that rotation in the joint's own axes, so the target depends on
  // the axis pair as well as on the turn.
  return glm::inverse(w) * p * w;
}

TEST_P(DrivenJoint, ReachesTheTargetRotationAndStaysThere) {
  const DriveCase& c = GetParam();
  // Without gravity the springs carry no load, so the limb can settle on the target itself instead
  // of sagging short of it.
  PhysicsWorld::Instance().SetGravity({0, 0, 0});
  const glm::quat start = Euler(c.startEuler);
  ConfigurableJoint& j = Limb(start);
  j.SetAxis(c.axis);
  j.SetSecondaryAxis(c.secondary);
  j.SetConfiguredInWorldSpace(c.worldSpace);
  // Steps once with the axes configured and the limb still in its start pose, because the target
  // set afterwards is relative to the pose at set-up.
  app.Step(kStep);
  // A world-space turn multiplies on the left and a local one on the right. The measured rotation
  // below is read in the same space as this one.
  const glm::quat wanted = c.worldSpace ? Euler(c.turnEuler) * limb->Rotation() : start * Euler(c.turnEuler);
  const glm::quat from = c.worldSpace ? limb->Rotation() : start;
  j.SetTargetRotation(TargetFor(j, from, wanted, c.worldSpace));
  Seconds(3.f);
  const glm::quat now = c.worldSpace ? limb->Rotation() : limb->LocalRotation();
  EXPECT_LT(Angle(now, wanted), 1.5f) << "reached";
  EXPECT_LT(glm::length(base->Position() - limb->Position()), 0.01f) << "the anchor holds";
  // A second window after arrival catches slow drift or a lasting oscillation that the first check
  // could miss; the angular velocity must have died down too.
  Seconds(2.f);
  const glm::quat later = c.worldSpace ? limb->Rotation() : limb->LocalRotation();
  EXPECT_LT(Angle(later, wanted), 1.5f) << "and stays";
  EXPECT_LT(glm::length(limbBody->AngularVelocity()), 0.05f);
}

// DegenerateAxes gives a secondary parallel to the axis, which cannot define a frame by itself.
// TargetFor asks AxesFrame for the frame instead of assuming one, so the case does not depend on
// which perpendicular gets picked.
INSTANTIATE_TEST_SUITE_P(
    Frames, DrivenJoint,
    ::testing::Values(DriveCase{"AboutX", {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {40, 0, 0}, false},
                      DriveCase{"AboutY", {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 35, 0}, false},
                      DriveCase{"AboutZ", {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -50}, false},
                      DriveCase{"Combined", {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {25, -20, 30}, false},
                      DriveCase{"TiltedAxes", {0, 0, 1}, {1, 1, 0}, {0, 0, 0}, {30, 10, 0}, false},
                      DriveCase{"TurnedStart", {1, 0, 0}, {0, 1, 0}, {10, 30, 0}, {-30, 0, 15}, false},
                      DriveCase{"DegenerateAxes", {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {20, 0, 20}, false},
                      DriveCase{"WorldSpace", {0, 1, 0}, {0, 0, 1}, {0, 45, 0}, {20, 0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(JointFixture, TheIdentityTargetHoldsTheStartingPoseAgainstGravity) {
  // No target is set, so the drive must hold the 30 degree start pose, not pull the limb to zero
  // local rotation. A spring needs some error to produce torque, hence the 6 degree allowance.
  Limb(Euler(30, 0, 0));
  Seconds(3.f);
  EXPECT_LT(Angle(limb->LocalRotation(), Euler(30, 0, 0)), 6.f) << "sags a little under its own weight at most";
  EXPECT_TRUE(Finite(limb->Position()));
}

TEST_F(JointFixture, LimitsStopTheDriveAndAFiniteForceCannotHoldTheLoad) {
  PhysicsWorld::Instance().SetGravity({0, 0, 0});
  ConfigurableJoint& j = Limb();
  j.SetMotion(3, JointMotion::Limited);
  j.SetAngularXLimits(-20.f, 20.f);
  j.SetMotion(4, JointMotion::Locked);
  j.SetMotion(5, JointMotion::Locked);
  app.Step(kStep);
  j.SetTargetRotation(glm::inverse(Euler(60, 0, 0)));  // beyond the limit
  Seconds(2.f);
  // The drive asks for 60 degrees but the range ends at 20, so 15 to 25 passes. Angle gives only
  // the size of the turn, not its direction.
  EXPECT_NEAR(Angle(limb->LocalRotation(), glm::quat(1, 0, 0, 0)), 20.f, 5.f) << "a stop gives a little under a strong drive";

  // Under gravity, a limb sideways with a weak drive droops further than with an unlimited one.
  PhysicsWorld::Instance().SetGravity({0, -9.81f, 0});
  // Each run puts the target and the limb's rotation back to identity, so the second does not
  // start from the first one's sag. Spring and damper are the same in both, leaving the force cap
  // as the difference.
  auto droop = [&](float maxForce) {
    j.SetMotion(3, JointMotion::Free);
    j.SetAngularXDrive({400.f, 10.f, maxForce});
    j.SetTargetRotation(glm::quat(1, 0, 0, 0));
    limb->SetLocalRotation(glm::quat(1, 0, 0, 0));
    Seconds(2.f);
    return Angle(limb->LocalRotation(), glm::quat(1, 0, 0, 0));
  };
  base->SetRotation(Euler(90, 0, 0));  // the limb now sticks out level, free to droop about its X axis
  const float strong = droop(std::numeric_limits<float>::infinity());
  const float weak = droop(0.5f);
  EXPECT_GT(weak, strong + 10.f);
}

// No connected body is set, so the joint pins the bob's origin to a point in the world, and the
// distance from that point measures how well the pin holds.
TEST_F(JointFixture, AnUnconnectedJointHangsFromTheWorldAndFollowsItsConnectedAnchor) {
  Node& bob = scene.CreateNode("Bob");
  bob.SetPosition({0, 3, 0});
  auto& rod = bob.AddComponent<BoxCollider>();
  rod.SetSize({0.2f, 1.f, 0.2f});
  rod.SetCenter({0, -0.5f, 0});
  auto& rb = bob.AddComponent<Rigidbody>();
  auto& j = bob.AddComponent<ConfigurableJoint>();
  for (int i = 0; i < 3; ++i) j.SetMotion(i, JointMotion::Locked);
  rb.SetVelocity({2, 0, 0});  // a pendulum swing about the anchor
  Seconds(2.f);
  EXPECT_NEAR(glm::length(bob.Position() - glm::vec3(0, 3, 0)), 0.f, 0.01f);
  // The sideways push on a rod hanging along Y turns it about Z. A quaternion z of 0.01 is a turn
  // of roughly 1.1 degrees.
  EXPECT_GT(std::abs(bob.Rotation().z), 0.01f) << "it swings";
  EXPECT_NEAR(j.ConnectedAnchor().y, 3.f, 1e-4f) << "set up where the anchor was";

  j.SetAutoConfigureConnectedAnchor(false);
  j.SetConnectedAnchor({1, 3, 0});
  Seconds(1.f);
  EXPECT_NEAR(glm::length(bob.Position() - glm::vec3(1, 3, 0)), 0.f, 0.02f);
  EXPECT_TRUE(Finite(rb.Velocity()));
}

TEST_F(JointFixture, RemovingEitherBodyDropsTheJointSafely) {
  struct Case {
    const char* name;
    int removed;  // 0 the base node, 1 the limb's body, 2 the joint, 3 deactivating the base
  };
  const Case cases[] = {{"BaseNode", 0}, {"LimbBody", 1}, {"Joint", 2}, {"Deactivate", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass builds a fresh base and limb; the Clear at the end of the pass removes whatever
    // the removal left behind.
    ConfigurableJoint& j = Limb();
    Seconds(0.2f);
    EXPECT_TRUE(j.IsSimulated());
    switch (c.removed) {
      // The limb has to leave its parent first, or destroying the base would take the limb and its
      // joint along and leave nothing to check.
      case 0: limb->SetParent(nullptr, true); DestroyImmediate(*base); break;
      case 1: DestroyImmediate(*limbBody); break;
      case 2: DestroyImmediate(j); break;
      case 3: base->SetActive(false); break;
    }
    Seconds(0.5f);
    // Only cases 0 and 1 read j again. In case 2 it refers to a destroyed joint, so that pass
    // checks just that stepping goes on and no body remains.
    if (c.removed == 0) {
      EXPECT_TRUE(j.IsSimulated()) << "connected to the world once its body is gone";
    } else if (c.removed == 1) {
      EXPECT_FALSE(j.IsSimulated());
    }
    scene.Clear(false);
    Seconds(0.1f);
    EXPECT_EQ(PhysicsWorld::Instance().BodyCount(), 0u);
  }
}

TEST_F(JointFixture, DeactivatingAndReactivatingKeepsThePose) {
  PhysicsWorld::Instance().SetGravity({0, 0, 0});
  ConfigurableJoint& j = Limb();
  app.Step(kStep);
  j.SetTargetRotation(glm::inverse(Euler(30, 0, 20)));
  Seconds(3.f);
  const glm::quat held = limb->LocalRotation();
  const glm::vec3 at = limb->Position();
  base->SetActive(false);
  Seconds(0.5f);
  base->SetActive(true);
  app.Step(kStep);
  // The target is relative to the set-up pose. If reactivation took the held pose as a new start,
  // the same target would turn the limb further; this check catches a jump and the one two seconds
  // later catches such a slow turn.
  EXPECT_LT(Angle(limb->LocalRotation(), held), 0.5f);
  Seconds(2.f);
  EXPECT_LT(Angle(limb->LocalRotation(), held), 1.f);
  EXPECT_LT(glm::length(limb->Position() - at), 0.01f);
}

TEST(JointPrefab, AuthoredFieldsAreReadAndBadOnesAreLoadErrors) {
  App app;
  RegisterPhysicsTypes();
  const nlohmann::json good = R"({"name": "Arm", "components": [{"type": "Rigidbody", "isKinematic": true}],
    "children": [{"name": "Fore", "components": [
      {"type": "Rigidbody", "mass": 2},
      {"type": "ConfigurableJoint", "connectedBody": {"ref": "", "component": "Rigidbody"},
       "anchor": [0, 0.5, 0], "axis": [0, 0, 1], "secondaryAxis": [1, 0, 0], "configuredInWorldSpace": false,
       "xMotion": "Locked", "yMotion": "Locked", "zMotion": "Limited", "linearLimit": 0.1,
       "angularXMotion": "Limited", "angularYMotion": "Free", "angularZMotion": "Locked",
       "lowAngularXLimit": 10, "highAngularXLimit": 40, "angularYLimit": 30, "angularZLimit": 15,
       "angularXDrive": {"positionSpring": 100, "positionDamper": 5, "maximumForce": 50},
       "angularYZDrive": {"positionSpring": 20}, "targetRotation": [0, 90, 0], "enableCollision": true}]}]})"_json;
  Prefab prefab("Arm", "Arm.json", good);
  Node* n = Instantiate(prefab);
  ASSERT_NE(n, nullptr);
  auto* j = n->Find("Fore")->GetComponent<ConfigurableJoint>();
  ASSERT_NE(j, nullptr);
  // The empty ref resolves to the prefab's root, which carries the kinematic body.
  EXPECT_EQ(j->ConnectedBody(), n->GetComponent<Rigidbody>());
  EXPECT_EQ(j->Anchor(), glm::vec3(0, 0.5f, 0));
  EXPECT_EQ(j->Axis(), glm::vec3(0, 0, 1));
  EXPECT_EQ(j->SecondaryAxis(), glm::vec3(1, 0, 0));
  EXPECT_EQ(j->ZMotion(), JointMotion::Limited);
  EXPECT_EQ(j->AngularYMotion(), JointMotion::Free);
  EXPECT_EQ(j->AngularZMotion(), JointMotion::Locked);
  EXPECT_EQ(j->LowAngularXLimit(), 10.f);
  EXPECT_EQ(j->HighAngularXLimit(), 40.f);
  EXPECT_EQ(j->AngularYLimit(), 30.f);
  EXPECT_EQ(j->AngularZLimit(), 15.f);
  EXPECT_EQ(j->AngularXDrive(), (JointDrive{100, 5, 50}));
  EXPECT_EQ(j->AngularYZDrive().positionSpring, 20.f);
  // The YZ drive leaves out maximumForce, which must mean no cap rather than zero force.
  EXPECT_TRUE(std::isinf(j->AngularYZDrive().maximumForce));
  EXPECT_LT(Angle(j->TargetRotation(), Euler(0, 90, 0)), 1e-3f);
  EXPECT_TRUE(j->EnableCollision());

  // In order: an unknown motion name, an unknown drive key, a number where an object belongs, and
  // a reference to a node that does not exist.
  const char* bad[] = {
      R"({"name": "X", "components": [{"type": "ConfigurableJoint", "xMotion": "Stuck"}]})",
      R"({"name": "X", "components": [{"type": "ConfigurableJoint", "angularXDrive": {"spring": 3}}]})",
      R"({"name": "X", "components": [{"type": "ConfigurableJoint", "angularXDrive": 5}]})",
      R"({"name": "X", "components": [{"type": "ConfigurableJoint", "connectedBody": {"ref": "Nowhere"}}]})",
  };
  for (const char* text : bad) {
    // Parsing and construction stay outside the EXPECT_THROW: the texts are valid JSON, and the
    // error has to come from Build.
    Prefab p("X", "X.json", nlohmann::json::parse(text));
    EXPECT_THROW(p.Build(), LoadError) << text;
  }
}

}  // namespace

namespace {

struct LimitCase {
  const char* name;
  int axis;               // 0 x, 1 y, 2 z
  // For Y and Z, low is not read, and those cases pass 0.
  float low, high;        // the X range, or ± high for Y and Z
  float turn;             // wanted turn about that axis, degrees
  float reached;          // where the limb ends up
};

class AsymmetricLimit : public JointFixture, public ::testing::WithParamInterface<LimitCase> {};

// Targets are given as inverse turns while limits are in the node's own sense, and a one-sided
// range exposes a mixed-up sign. With 0 to 30 and a wanted 60, the limb must stop at 30; with the
// range mirrored it would stay near 0.
TEST_P(AsymmetricLimit, TheRangeAppliesToTheTurnAsTheNodeSeesIt) {
  const LimitCase& c = GetParam();
  PhysicsWorld::Instance().SetGravity({0, 0, 0});
  ConfigurableJoint& j = Limb();
  for (int i = 3; i < 6; ++i) j.SetMotion(i, JointMotion::Locked);
  // Must follow the loop, which would otherwise lock this axis again. With the other two locked,
  // only the tested axis can turn.
  j.SetMotion(3 + c.axis, JointMotion::Limited);
  if (c.axis == 0) j.SetAngularXLimits(c.low, c.high);
  if (c.axis == 1) j.SetAngularYLimit(c.high);
  if (c.axis == 2) j.SetAngularZLimit(c.high);
  app.Step(kStep);
  glm::vec3 e(0.f);
  e[c.axis] = c.turn;
  j.SetTargetRotation(glm::inverse(Euler(e)));
  Seconds(2.f);
  glm::vec3 want(0.f);
  want[c.axis] = c.reached;
  EXPECT_LT(Angle(limb->LocalRotation(), Euler(want)), 5.f);
}

// ZBeyond shows the symmetric form: a limit of 25 stops a wanted -50 at -25.
INSTANTIATE_TEST_SUITE_P(Ranges, AsymmetricLimit,
                         ::testing::Values(LimitCase{"XInside", 0, 0, 90, 40, 40},
                                           LimitCase{"XBeyondHigh", 0, 0, 30, 60, 30},
                                           LimitCase{"XNegativeInside", 0, -90, 0, -40, -40},
                                           LimitCase{"XBelowLow", 0, -20, 90, -60, -20},
                                           LimitCase{"YInside", 1, 0, 45, 30, 30},
                                           LimitCase{"ZBeyond", 2, 0, 25, -50, -25}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
