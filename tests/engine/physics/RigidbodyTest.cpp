// Rigid bodies, colliders and the world's sync with the scene graph, stepped at the fixed step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/App.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;
using namespace engine::physics;

namespace {

// Seconds divides by this step and the one-off push speeds are worked out from it, so changing it
// changes both the number of steps run and the expected values.
constexpr float kStep = 0.02f;

// isfinite rejects NaN as well as both infinities, so one bad component is enough to fail the
// vector.
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// googletest builds a new fixture for each test, so each starts with its own App and scene. The
// physics world is reached through PhysicsWorld::Instance() instead, which is why tests that want
// no gravity set it there. The app member is declared before scene because scene is initialised
// from it.
class PhysicsFixture : public ::testing::Test {
 protected:

  // A static floor whose top face is at y = 0.
  Node& Floor() {
    Node& n = scene.CreateNode("Floor");
    // The box is 1 thick, so a centre at -0.5 puts its top face at 0. Having no Rigidbody, the
    // floor counts as one static collider.
    n.SetPosition({0, -0.5f, 0});
    n.AddComponent<BoxCollider>().SetSize({20, 1, 20});
    return n;
  }
  // Rounding matters: 0.3f / 0.02f may come out just below 15, and plain truncation would then run
  // 14 steps.
  void Seconds(float s) { app.Run(static_cast<int>(std::lround(s / kStep)), kStep); }

  App app;
  Scene& scene = app.GetScene();
};

// ---------------------------------------------------------------------------------------------

struct RestCase {
  const char* name;
  int shape;  // 0 box, 1 sphere, 2 capsule lying along z, 3 box on a node scaled ×2
  // Height of the node's centre at rest, which is half the shape's vertical extent: 0.5 for the
  // unit shapes, 1 for the unit box scaled by 2.
  float restY;
};

class LandsAndRests : public PhysicsFixture, public ::testing::WithParamInterface<RestCase> {};

TEST_P(LandsAndRests, AFallingBodyComesToRestOnTheFloor) {
  const RestCase& c = GetParam();
  Floor();
  Node& n = scene.CreateNode("Falling");
  n.SetPosition({0, 4, 0});
  switch (c.shape) {
    case 0: n.AddComponent<BoxCollider>(); break;
    case 1: n.AddComponent<SphereCollider>(); break;
    case 2: {
      auto& cap = n.AddComponent<CapsuleCollider>();
      // Lying along z, the capsule touches the floor with its side, so its centre rests one radius
      // above it, at 0.5, whatever its length.
      cap.SetDirection(2);
      break;
    }
    case 3:
      // The collider's own size stays at its default here; the node's scale alone has to double
      // it, giving a half height of 1.
      n.SetLocalScale(glm::vec3(2.f));
      n.AddComponent<BoxCollider>();
      break;
  }
  auto& rb = n.AddComponent<Rigidbody>();
  // Fifteen steps show that the fall has begun; the 150 steps after them give the body time to
  // land and settle before the resting checks.
  Seconds(0.3f);
  EXPECT_LT(n.Position().y, 4.f) << "gravity pulls it down";
  Seconds(3.f);
  EXPECT_NEAR(n.Position().y, c.restY, 0.03f);
  EXPECT_NEAR(n.Position().x, 0.f, 0.03f);
  EXPECT_NEAR(n.Position().z, 0.f, 0.03f);
  EXPECT_LT(glm::length(rb.Velocity()), 0.05f);
  // The dot product of two unit quaternions is the cosine of half the angle between them, so 0.999
  // allows a turn of about 5 degrees. The absolute value is needed because q and -q are the same
  // rotation.
  EXPECT_GT(std::abs(glm::dot(n.Rotation(), glm::quat(1, 0, 0, 0))), 0.999f) << "dropped flat, it stays flat";
}

// The lambda turns each case's name into the test's name suffix, so names must be unique and made
// of characters that googletest accepts.
INSTANTIATE_TEST_SUITE_P(Shapes, LandsAndRests,
                         ::testing::Values(RestCase{"Box", 0, 0.5f}, RestCase{"Sphere", 1, 0.5f},
                                           RestCase{"LyingCapsule", 2, 0.5f}, RestCase{"ScaledBox", 3, 1.f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct PushCase {
  const char* name;
  ForceMode mode;
  float speedAfterOneStep;  // for a push of 100 along x on a 2 kg body
};

class OneOffPush : public PhysicsFixture, public ::testing::WithParamInterface<PushCase> {};

TEST_P(OneOffPush, ChangesTheVelocityOnceAndOnlyOnce) {
  const PushCase& c = GetParam();
  // Without gravity the push is the only thing that can change the velocity, and y must stay at 0.
  PhysicsWorld::Instance().SetGravity({0, 0, 0});
  Node& n = scene.CreateNode("Body");
  n.AddComponent<SphereCollider>();
  auto& rb = n.AddComponent<Rigidbody>();
  rb.SetMass(2.f);
  rb.SetAngularDrag(0.f);
  // The body is stepped once at rest, so the push arrives between two steps and the next step is
  // the one that has to apply it.
  app.Step(kStep);
  rb.AddForce({100, 0, 0}, c.mode);
  app.Step(kStep);
  // The tolerance is relative, 0.1 % of the expected speed: 0.001 for Force and 0.1 for
  // VelocityChange.
  EXPECT_NEAR(rb.Velocity().x, c.speedAfterOneStep, 1e-3f * c.speedAfterOneStep);
  // Taken after the push has acted, so the next 50 steps run at constant speed and cover speed × 1
  // s, for example 50 units for Impulse.
  const float x1 = n.Position().x;
  Seconds(1.f);
  EXPECT_NEAR(rb.Velocity().x, c.speedAfterOneStep, 1e-3f * c.speedAfterOneStep) << "no force keeps acting";
  EXPECT_NEAR(n.Position().x - x1, c.speedAfterOneStep * 1.f, 0.01f * c.speedAfterOneStep);
  EXPECT_NEAR(n.Position().y, 0.f, 1e-5f);
}

// Force gives F·dt/m = 100 × 0.02 / 2 = 1. Acceleration leaves out the mass: 100 × 0.02 = 2.
// Impulse leaves out the time: 100 / 2 = 50. VelocityChange leaves out both: 100. The four results
// differ, so no mode can pass for another.
INSTANTIATE_TEST_SUITE_P(Modes, OneOffPush,
                         ::testing::Values(PushCase{"Force", ForceMode::Force, 100 * kStep / 2},
                                           PushCase{"Acceleration", ForceMode::Acceleration, 100 * kStep},
                                           PushCase{"Impulse", ForceMode::Impulse, 50.f},
                                           PushCase{"VelocityChange", ForceMode::VelocityChange, 100.f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(PhysicsFixture, ARigidBodyAddedAtRunTimeTakesTheFigureAndIsPushedOverBackwards) {
  Floor();
  // A figure standing on the floor: a body collider on a child, facing +z.
  Node& figure = scene.CreateNode("Figure");
  // The collider sits on the child and the figure's own node has none, so a body added to the
  // figure must search its descendants. A box 2 high centred at y = 1 stands exactly on the floor.
  Node& torso = scene.CreateNode("Torso", &figure);
  torso.SetLocalPosition({0, 1, 0});
  auto& box = torso.AddComponent<BoxCollider>();
  box.SetSize({0.5f, 2.f, 0.3f});
  Seconds(0.2f);
  // No node above the torso has a body yet, so its box is an obstacle like the floor.
  EXPECT_EQ(box.AttachedRigidbody(), nullptr);
  // Counted while the torso's box is still static; the drop by one further down is measured from
  // here.
  const std::size_t statics = PhysicsWorld::Instance().StaticColliderCount();

  // The death push: a rigid body on the figure, pushed once with 100 × (up − forward).
  auto& rb = figure.AddComponent<Rigidbody>();
  // The figure is unrotated, so up minus forward is (0, 1, -1) and the push is (0, 100, -100):
  // upwards and backwards.
  rb.AddForce(100.f * (figure.Up() - figure.Forward()));
  // No step runs between adding the body and these two checks, so the collider must already belong
  // to the body and be gone from the static ones.
  EXPECT_EQ(box.AttachedRigidbody(), &rb);
  EXPECT_EQ(PhysicsWorld::Instance().StaticColliderCount(), statics - 1);
  Seconds(0.1f);
  EXPECT_LT(figure.Position().z, -0.01f) << "thrown backwards";
  EXPECT_GT(figure.Position().y, 0.f) << "and up";
  Seconds(4.f);
  // It has fallen over and lies on the floor.
  EXPECT_LT(torso.Position().y, 0.6f);
  // Upright, the box centre is at 1. Lying on its back it is near half the 0.3 depth, 0.15, and on
  // its side near 0.25, so the range from 0 to 0.6 accepts a fallen figure and rejects a standing
  // one or one sunk through the floor.
  EXPECT_GT(torso.Position().y, 0.f);
  EXPECT_LT(glm::length(rb.Velocity()), 0.1f);
  EXPECT_TRUE(Finite(figure.Position()));
}

TEST_F(PhysicsFixture, RemovingANodeRemovesItsBodyAndItsObstacle) {
  Node& floor = Floor();
  Node& a = scene.CreateNode("A");
  a.SetPosition({0, 2, 0});
  a.AddComponent<BoxCollider>();
  a.AddComponent<Rigidbody>();
  Node& b = scene.CreateNode("B");
  // B starts at its resting height and 3 units from A, so the two unit boxes never touch and
  // removing B cannot disturb A.
  b.SetPosition({3, 0.5f, 0});
  b.AddComponent<BoxCollider>();
  b.AddComponent<Rigidbody>();
  Seconds(1.f);
  auto& world = PhysicsWorld::Instance();
  EXPECT_EQ(world.BodyCount(), 2u);
  EXPECT_EQ(world.StaticColliderCount(), 1u);

  // Destroy is followed by a step before the count is read, whereas the DestroyImmediate further
  // down is checked with no step between.
  Destroy(b);
  app.Step(kStep);
  EXPECT_EQ(world.BodyCount(), 1u);
  Destroy(floor);
  app.Step(kStep);
  EXPECT_EQ(world.StaticColliderCount(), 0u);
  Seconds(1.f);
  // A has been lying on the floor at 0.5. If it kept its old contact or stayed asleep after the
  // floor went, it would still be there.
  EXPECT_LT(a.Position().y, -1.f) << "with the floor gone it falls";

  // A body whose node is destroyed while a collider below stays leaves that collider static.
  Node& parent = scene.CreateNode("Parent");
  Node& child = scene.CreateNode("Child", &parent);
  auto& cc = child.AddComponent<SphereCollider>();
  auto& body = parent.AddComponent<Rigidbody>();
  EXPECT_EQ(cc.AttachedRigidbody(), &body);
  // Only the body component is destroyed; both nodes and the sphere stay. The collider must let go
  // of the body at once, as it would otherwise point to a destroyed object.
  DestroyImmediate(body);
  EXPECT_EQ(cc.AttachedRigidbody(), nullptr);
  // The count was 0 after the floor went, so this 1 is the child's sphere, back among the static
  // colliders.
  EXPECT_EQ(world.StaticColliderCount(), 1u);
}

TEST_F(PhysicsFixture, DeactivatingTakesTheBodyOutAndReactivatingPutsItWhereItsNodeIs) {
  Floor();
  Node& n = scene.CreateNode("Body");
  n.SetPosition({0, 0.5f, 0});
  n.AddComponent<BoxCollider>();
  auto& rb = n.AddComponent<Rigidbody>();
  Seconds(0.5f);
  n.SetActive(false);
  // Read without a step, so deactivating has to take the body out of the world immediately.
  EXPECT_EQ(PhysicsWorld::Instance().BodyCount(), 0u);
  // Moved while the body is out of the world, so the new place can reach the physics only through
  // the reactivation.
  n.SetPosition({2, 3, 0});
  Seconds(0.5f);
  // An exact comparison is right here, since nothing but the line above should have written the
  // position.
  EXPECT_EQ(n.Position(), glm::vec3(2, 3, 0)) << "inactive bodies are not simulated";
  n.SetActive(true);
  EXPECT_TRUE(rb.InWorld());
  // Also read before any step: the body must be at the node's new x of 2, not at the 0 where it
  // was taken out.
  EXPECT_NEAR(rb.WorldCenterOfMass().x, 2.f, 1e-4f);
  Seconds(2.f);
  // It drops straight down from 3 to the floor, so x holds at 2 while y ends at the box's half
  // height.
  EXPECT_NEAR(n.Position().x, 2.f, 1e-3f);
  EXPECT_NEAR(n.Position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsFixture, KinematicBodiesFollowTheirNodeAndCodeMovesTeleportDynamicOnes) {
  // Pusher and ball both lie on the x axis; without gravity neither leaves it, and the contact
  // pushes along x.
  PhysicsWorld::Instance().SetGravity({0, 0, 0});
  Node& pusher = scene.CreateNode("Pusher");
  pusher.SetPosition({-2, 0, 0});
  pusher.AddComponent<BoxCollider>();
  auto& kin = pusher.AddComponent<Rigidbody>();
  kin.SetIsKinematic(true);
  Node& ball = scene.CreateNode("Ball");
  ball.AddComponent<SphereCollider>();
  auto& rb = ball.AddComponent<Rigidbody>();
  app.Step(kStep);
  // The pusher is moved by code at 2 m/s into the ball.
  for (int i = 0; i < 50; ++i) {
    // Each step moves the node by 2 × 0.02 = 0.04, so 50 steps carry it from -2 to 0. The surfaces
    // start 1 unit apart and meet about halfway, after 25 steps.
    pusher.SetPosition(pusher.Position() + glm::vec3(2 * kStep, 0, 0));
    app.Step(kStep);
  }
  EXPECT_NEAR(pusher.Position().x, 0.f, 1e-4f) << "physics never moves a kinematic body's node";
  // The box's front face ends at 0.5 and the ball's radius is 0.5, so a ball that is not
  // overlapped has its centre near 1 or beyond.
  EXPECT_GT(ball.Position().x, 0.9f) << "pushed ahead of the box";
  EXPECT_GT(rb.Velocity().x, 0.5f);

  // Moving the dynamic body's node by code moves the body there; it keeps its velocity.
  const glm::vec3 v = rb.Velocity();
  ball.SetPosition({10, 5, 0});
  app.Step(kStep);
  // The new position has to be taken over before the step integrates, so the ball ends one step's
  // travel past 10; at 2 m/s that would be 10.04.
  EXPECT_NEAR(ball.Position().x, 10.f + v.x * kStep, 1e-3f);
  EXPECT_NEAR(ball.Position().y, 5.f, 1e-3f);
  EXPECT_NEAR(rb.Velocity().x, v.x, 1e-3f);
}

TEST_F(PhysicsFixture, BadValuesAreRefusedAndNothingTurnsNonFinite) {
  // Collects the log output, so that the refusals below can be counted as warnings.
  log::Capture capture;
  Floor();
  Node& n = scene.CreateNode("Body");
  n.SetPosition({0, 1, 0});
  auto& box = n.AddComponent<BoxCollider>();
  auto& rb = n.AddComponent<Rigidbody>();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  rb.AddForce({nan, 0, 0});
  rb.AddForce({0, inf, 0}, ForceMode::Impulse);
  rb.AddTorque({0, 0, nan});
  rb.SetVelocity({inf, 0, 0});
  rb.SetMass(nan);
  rb.SetMass(-5.f);  // raised to a tiny positive mass
  box.SetSize({nan, 1, 1});
  PhysicsWorld::Instance().SetGravity({0, nan, 0});
  // Seven non-finite values are passed in: force, impulse, torque, velocity, mass, size and
  // gravity. The mass of -5 is raised, not refused, so the lower bound holds whether or not it
  // logs a warning too.
  EXPECT_GE(capture.Count(log::Level::Warning), 7u);
  // Any comparison with NaN is false, so this also fails if the NaN mass got through.
  EXPECT_GT(rb.Mass(), 0.f);
  Seconds(2.f);
  EXPECT_TRUE(Finite(n.Position()));
  EXPECT_TRUE(Finite(rb.Velocity()));
  // Landing at 0.5 shows that the refused size left the unit box as it was and that gravity still
  // pulls down.
  EXPECT_NEAR(n.Position().y, 0.5f, 0.05f);
  // Zero-sized and zero-scaled shapes still simulate.
  Node& flat = scene.CreateNode("Flat");
  flat.SetPosition({3, 1, 0});
  // Zero scale and zero size leave no volume, where a mass or inertia calculation could divide by
  // zero. Only finiteness is checked, not where the body ends up.
  flat.SetLocalScale({0, 0, 0});
  flat.AddComponent<BoxCollider>().SetSize({0, 0, 0});
  flat.AddComponent<Rigidbody>();
  Seconds(1.f);
  EXPECT_TRUE(Finite(flat.Position()));
}

TEST_F(PhysicsFixture, CollidersOnChildrenJoinTheBodyAndMoveTheCentreOfMass) {
  PhysicsWorld::Instance().SetGravity({0, 0, 0});
  Node& root = scene.CreateNode("Root");
  // The children's offsets count from x = 1, so the left box is at world x = 0 and the right one
  // at 4.
  root.SetPosition({1, 0, 0});
  Node& left = scene.CreateNode("L", &root);
  left.SetLocalPosition({-1, 0, 0});
  left.AddComponent<BoxCollider>();
  Node& right = scene.CreateNode("R", &root);
  right.SetLocalPosition({3, 0, 0});
  right.AddComponent<BoxCollider>();
  // A child with a body of its own is a separate body.
  Node& own = scene.CreateNode("Own", &root);
  own.SetLocalPosition({0, 5, 0});
  own.AddComponent<SphereCollider>();
  // Added before the root's body, so the root must leave alone a collider that already has a
  // nearer body.
  auto& ownBody = own.AddComponent<Rigidbody>();
  auto& rb = root.AddComponent<Rigidbody>();
  app.Step(kStep);
  // Two equal boxes at 0 and 4 balance at 2. Had the sphere at x = 1 been counted as well, the
  // centre would lie below 2.
  EXPECT_NEAR(rb.WorldCenterOfMass().x, 2.f, 1e-4f);
  EXPECT_EQ(left.GetComponent<BoxCollider>()->AttachedRigidbody(), &rb);
  EXPECT_EQ(own.GetComponent<SphereCollider>()->AttachedRigidbody(), &ownBody);
  // A spin about the centre of mass keeps the centre in place and turns the node around it.
  rb.SetAngularVelocity({0, 3.14159265f, 0});
  // Pi radians per second for one second is half a turn about x = 2, which takes the root from 1
  // to 3 and swaps the two boxes.
  Seconds(1.f);
  EXPECT_NEAR(rb.WorldCenterOfMass().x, 2.f, 1e-3f);
  EXPECT_NEAR(root.Position().x, 3.f, 0.02f);
  RaycastHit hit;
  // The ray goes down at x = 0, where the left box began. Hitting the right box on its top face at
  // 0.5 proves that the colliders turned with the body.
  ASSERT_TRUE(PhysicsWorld::Instance().Raycast({0, 10, 0}, {0, -1, 0}, 20.f, &hit));
  EXPECT_EQ(hit.collider, right.GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

// ---------------------------------------------------------------------------------------------

TEST(PhysicsPrefab, AuthoredFieldsAreReadAndBadOnesAreLoadErrors) {
  App app;
  RegisterPhysicsTypes();
  const nlohmann::json good = R"({"name": "Crate", "components": [
      {"type": "Rigidbody", "mass": 3, "drag": 0.5, "angularDrag": 1, "useGravity": false, "isKinematic": true},
      {"type": "BoxCollider", "center": [0, 1, 0], "size": [1, 2, 3], "friction": 0.2, "bounciness": 0.5}],
    "children": [
      {"name": "Ball", "components": [{"type": "SphereCollider", "radius": 0.25}]},
      {"name": "Pill", "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 1.5, "direction": 0}]}]})"_json;
  // The JSON is handed over directly, so nothing is read from disk.
  Prefab prefab("Crate", "Crate.json", good);
  Node* n = Instantiate(prefab);
  ASSERT_NE(n, nullptr);
  auto* rb = n->GetComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->Mass(), 3.f);
  EXPECT_EQ(rb->Drag(), 0.5f);
  EXPECT_EQ(rb->AngularDrag(), 1.f);
  EXPECT_FALSE(rb->UseGravity());
  EXPECT_TRUE(rb->IsKinematic());
  auto* box = n->GetComponent<BoxCollider>();
  EXPECT_EQ(box->Center(), glm::vec3(0, 1, 0));
  EXPECT_EQ(box->Size(), glm::vec3(1, 2, 3));
  // The JSON number is held as a double; narrowed to float it equals 0.2f, so exact comparison
  // works.
  EXPECT_EQ(box->Friction(), 0.2f);
  EXPECT_EQ(box->Bounciness(), 0.5f);
  EXPECT_EQ(n->Find("Ball")->GetComponent<SphereCollider>()->Radius(), 0.25f);
  auto* pill = n->Find("Pill")->GetComponent<CapsuleCollider>();
  EXPECT_EQ(pill->Radius(), 0.2f);
  EXPECT_EQ(pill->Height(), 1.5f);
  EXPECT_EQ(pill->Direction(), 0);
  // The pill has no body of its own, so it joins the one on the root, kinematic or not.
  EXPECT_EQ(pill->AttachedRigidbody(), rb);

  // One fault each: an unknown field, a vector with too few components and a string where a number
  // belongs.
  const char* bad[] = {
      R"({"name": "X", "components": [{"type": "Rigidbody", "weight": 3}]})",
      R"({"name": "X", "components": [{"type": "BoxCollider", "size": [1, 2]}]})",
      R"({"name": "X", "components": [{"type": "SphereCollider", "radius": "big"}]})",
  };
  for (const char* text : bad) {
    // Constructed outside EXPECT_THROW, because a faulty document is to be reported by Build and
    // not by the constructor.
    Prefab p("X", "X.json", nlohmann::json::parse(text));
    EXPECT_THROW(p.Build(), LoadError) << text;
  }
}

TEST_F(PhysicsFixture, AnEmptyWorldCountsItsStepsAndSimulatesWhatArrivesAfterIt) {
  PhysicsWorld& world = PhysicsWorld::Instance();
  // The count is compared with this starting value, as the world may have been stepped before this
  // test.
  const std::size_t before = world.StepCount();
  app.Run(7, kStep);  // nothing in the world: an odd number of idle steps
  EXPECT_EQ(world.StepCount(), before + 7);
  EXPECT_EQ(world.BodyCount(), 0u);

  Node& floor = Floor();
  Node& n = scene.CreateNode("Late");
  n.SetPosition({0, 3, 0});
  n.AddComponent<BoxCollider>();
  n.AddComponent<Rigidbody>();
  Seconds(3.f);
  EXPECT_NEAR(n.Position().y, 0.5f, 0.03f) << "falls and rests as in a world that never idled";

  // Emptied again, then given a new body: it is simulated afresh.
  DestroyImmediate(n);
  DestroyImmediate(floor);
  // Four idle steps this time, an even number after the odd seven above, so both cases are
  // followed by a body that must simulate normally.
  app.Run(4, kStep);
  EXPECT_EQ(world.BodyCount(), 0u);
  EXPECT_EQ(world.StaticColliderCount(), 0u);
  Floor();
  Node& again = scene.CreateNode("Again");
  again.SetPosition({0, 2, 0});
  again.AddComponent<SphereCollider>();
  again.AddComponent<Rigidbody>();
  Seconds(0.3f);
  EXPECT_LT(again.Position().y, 2.f) << "gravity pulls it down";
  Seconds(3.f);
  EXPECT_NEAR(again.Position().y, 0.5f, 0.03f);
}

}  // namespace
