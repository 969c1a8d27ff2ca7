// The ragdoll components on the authored figure, and the figure's physics at the fixed step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "game/ragdoll/AnimationToPhysic.h"
#include "game/ragdoll/JointRotationExtensions.h"
#include "game/ragdoll/PlayerCfg.h"
#include "game/ragdoll/RagdollFollow.h"
#include "game/ragdoll/SetJointTranform.h"
#include "tests/game/ragdoll/RagdollFixture.h"

using engine::physics::ConfigurableJoint;
using engine::physics::JointDrive;
using engine::physics::Rigidbody;
using Parts = RagdollConfig::Parts;
using namespace ragdolltest;

namespace {

constexpr int kParts = RagdollConfig::kPartCount;

TEST(PartSpringTest, TheTableIsBuiltOnceWithUndampedUnlimitedDrives) {
  PartSpring spring;
  // Each part gets its own strength, 100, 101 and so on, so an entry stored under the wrong part
  // would show.
  for (int i = 0; i < kParts; ++i) spring.Strength(static_cast<Parts>(i)) = 100.f + static_cast<float>(i);
  EXPECT_EQ(spring.DictPartJoinDrive(), nullptr);
  spring.InitDict();
  // This change comes after the table was built. The loop below still expects the old strength for
  // each part, so the second InitDict must not rebuild.
  spring.Head = 999.f;
  spring.InitDict();  // keeps the first table
  const auto& table = *spring.DictPartJoinDrive();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kParts));
  for (int i = 0; i < kParts; ++i) {
    const JointDrive& d = table.at(static_cast<Parts>(i));
    EXPECT_EQ(d.positionSpring, 100.f + static_cast<float>(i));
    EXPECT_EQ(d.positionDamper, 0.f);
    EXPECT_TRUE(std::isinf(d.maximumForce) && d.maximumForce > 0);
  }
}

TEST_F(RagdollFixture, CreationFindsEveryPartItsJointColliderAndStartingRotation) {
  RagdollConfig& rc = Figure();
  ASSERT_EQ(rc.PhyJoints().size(), static_cast<std::size_t>(kParts));
  ASSERT_EQ(rc.Colliders().size(), static_cast<std::size_t>(kParts + 1));
  for (int i = 0; i < kParts; ++i) {
    const auto part = static_cast<Parts>(i);
    ConfigurableJoint* j = rc.GetPhyJoins(part);
    ASSERT_NE(j, nullptr) << RagdollConfig::PartName(part);
    EXPECT_EQ(j->GetNode().Name(), RagdollConfig::PartName(part));
    EXPECT_EQ(rc.Colliders()[static_cast<std::size_t>(i)].Get(), j->GetNode().GetComponent<engine::physics::Collider>());
    // No step has run since the figure was created, so the stored starting rotation can be
    // compared exactly with the node's present one.
    EXPECT_EQ(rc.InitialJointsRotation()[static_cast<std::size_t>(i)], j->GetNode().LocalRotation());
  }
  EXPECT_FALSE(rc.Colliders()[kParts]) << "the last slot stays empty";

  // PlayerCfg became the current one and built its four tables.
  PlayerCfg* cfg = PlayerCfg::Ince();
  ASSERT_NE(cfg, nullptr);
  for (PartSpring* s : {&cfg->StandPartSpring, &cfg->LayPartSpring, &cfg->WeaponPartSpring, &cfg->ReachPartSpring}) {
    EXPECT_NE(s->DictPartJoinDrive(), nullptr);
  }

  // The tags are switched one way and then the other, so the second check cannot pass on a tag
  // that was never changed.
  rc.SetAllTagCanBeGrabbed();
  for (auto& j : rc.PhyJoints()) EXPECT_EQ(j->GetNode().Tag(), "CanBeGrabbed");
  rc.SetAllTagPlayer();
  for (auto& j : rc.PhyJoints()) EXPECT_EQ(j->GetNode().Tag(), "Player");
}

// The comparisons are exact because both sides come from plain constants. Retuning one of these
// defaults means changing its line here as well.
TEST(PlayerCfgTest, TuningDefaults) {
  const PlayerCfg c;
  EXPECT_EQ(c.KONeedForce, 20.f);
  EXPECT_EQ(c.KODamage, 20);
  EXPECT_EQ(c.KOAddForce, 100.f);
  EXPECT_EQ(c.PunchHeadDamage, 5);
  EXPECT_EQ(c.PunchBodyDamage, 1);
  EXPECT_EQ(c.PunchMinForce, 8.f);
  EXPECT_EQ(c.PunchAddForce, 50.f);
  EXPECT_EQ(c.AniPunchLength, 1.1f);
  EXPECT_EQ(c.AniPunchForceTime, 0.3f);
  EXPECT_EQ(c.AniPunchForce, 15.f);
  EXPECT_EQ(c.WeaponDamage, 10);
  EXPECT_EQ(c.WeaponAddForce, 200.f);
  EXPECT_EQ(c.WeaponAddUpForce, 100.f);
  EXPECT_EQ(c.AniWeaponLength, 1.3f);
  EXPECT_EQ(c.AniWeaponForceTime, 1.f);
  EXPECT_EQ(c.ReachPushForce, 20000.f);
}

TEST_F(RagdollFixture, ModeSwitchesApplyTheirTableAndAMissingPartIsReported) {
  RagdollConfig& rc = Figure();
  PlayerCfg& cfg = *PlayerCfg::Ince();
  // Figure() finishes in the standing mode, so the stand table is what the joints should hold
  // before any switch is made here.
  const auto& stand = *cfg.StandPartSpring.DictPartJoinDrive();
  for (int i = 0; i < kParts; ++i) {
    const auto part = static_cast<Parts>(i);
    // One table entry sets both angular drives of a joint, X as well as YZ.
    EXPECT_EQ(rc.GetPhyJoins(part)->AngularXDrive(), stand.at(part));
    EXPECT_EQ(rc.GetPhyJoins(part)->AngularYZDrive(), stand.at(part));
  }
  rc.UpdateJoinDriverWeapon();
  EXPECT_EQ(rc.GetPhyJoins(Parts::UpperLeftArm)->AngularXDrive(),
            cfg.WeaponPartSpring.DictPartJoinDrive()->at(Parts::UpperLeftArm));

  engine::log::Capture capture;
  // The table is copied, so erasing the head leaves the shared lay table whole.
  RagdollConfig::JoinDriveTable noHead = *cfg.LayPartSpring.DictPartJoinDrive();
  noHead.erase(Parts::Head);
  // At this point the head still has its drive from the weapon mode. That drive must survive the
  // update that has no entry for it.
  const JointDrive headBefore = rc.GetPhyJoins(Parts::Head)->AngularXDrive();
  rc.UpdateJoinDrive(noHead);
  EXPECT_TRUE(capture.Has(engine::log::Level::Error, "updatjoinDrive error:2"));
  EXPECT_EQ(capture.Count(engine::log::Level::Error), 1u);
  EXPECT_EQ(rc.GetPhyJoins(Parts::Head)->AngularXDrive(), headBefore);
  // A missing entry does not end the update: the body still gets its new drive, and one error is
  // logged for the one missing part.
  EXPECT_EQ(rc.GetPhyJoins(Parts::Body)->AngularXDrive(), noHead.at(Parts::Body));
}

TEST_F(RagdollFixture, AnimationToPhysicFollowsTheBonesButNeverTheRoot) {
  Figure();
  auto* follow = figure->GetComponent<AnimationToPhysic>();
  ASSERT_NE(follow, nullptr);
  ASSERT_EQ(follow->AllJoints.size(), static_cast<std::size_t>(kParts));
  ConfigurableJoint& root = *follow->AllJoints[0];
  // The root target is given a mark of 7 degrees that no bone pose supplies, so a write to it by
  // SyncPos would be noticed.
  root.SetTargetRotation(engine::Euler(0, 0, 7));
  for (std::size_t i = 0; i < follow->AniTrans.size(); ++i) {
    // Bone i is turned by 5 * i degrees, bone 3 by 15 for example, so a joint driven by the wrong
    // bone gets a visibly different target.
    follow->AniTrans[i]->SetLocalRotation(engine::Euler(5.f * static_cast<float>(i), 0, 0));
  }
  follow->SyncPos();
  EXPECT_LT(engine::Angle(root.TargetRotation(), engine::Euler(0, 0, 7)), 1e-3f);
  for (std::size_t i = 1; i < follow->AllJoints.size(); ++i) {
    ConfigurableJoint& j = *follow->AllJoints[i];
    // The probe is a bare joint with the same axes. Running the rotation utility on it with the
    // bone's rotation and the joint's starting rotation gives the expected target without going
    // through SyncPos.
    ConfigurableJoint probe;
    probe.SetAxis(j.Axis());
    probe.SetSecondaryAxis(j.SecondaryAxis());
    ActiveRagdoll::JointRotationExtensions::SetTargetRotationLocal(probe, follow->AniTrans[i]->LocalRotation(),
                                                                   follow->mInitialJointsRotation[i]);
    EXPECT_LT(engine::Angle(j.TargetRotation(), probe.TargetRotation()), 1e-3f) << i;
  }
  // The engine's physics step runs it too: a bent bone bends the part.
  follow->AniTrans[static_cast<int>(Parts::LowerRightArm)]->SetLocalRotation(engine::Euler(-60, 0, 0));
  // The remaining bones return to the identity, so the angles set earlier do not stay as targets
  // while the arm bends.
  for (std::size_t i = 0; i < follow->AniTrans.size(); ++i) {
    if (i != static_cast<std::size_t>(Parts::LowerRightArm)) follow->AniTrans[i]->SetLocalRotation(glm::quat(1, 0, 0, 0));
  }
  // The spring needs time to swing the arm round, and it balances against gravity and the other
  // parts, so the result is held to 12 degrees rather than to an exact angle.
  Seconds(2.f);
  EXPECT_LT(engine::Angle(Part(Parts::LowerRightArm).LocalRotation(), engine::Euler(-60, 0, 0)), 12.f);
}

TEST_F(RagdollFixture, RagdollFollowBendsFromTheLegsDifference) {
  struct Case {
    const char* name;
    float left, right;  // legs' local Euler x
    float bend;
    float yaw;          // expected yaw of the target
    bool logged;
  };
  // Equal legs and a left leg at zero both keep the yaw at 0 and use the bend as given, but only
  // the first logs. Legs at 10 and 8 turn the target to a yaw of 60.
  const Case cases[] = {
      {"SameAngle", 20, 20, 15, 0, true},
      {"LeftAtZero", 0, 35, 10, 0, false},
      {"Apart", 10, 8, 0, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Node& hips = scene.CreateNode("Hips");
    // The hips are turned before the components are added. The same 10 degrees of yaw is the
    // starting rotation handed to the probe below.
    hips.SetLocalRotation(engine::Euler(0, 10, 0));
    auto& joint = hips.AddComponent<ConfigurableJoint>();
    engine::Node& l = scene.CreateNode("L", &hips);
    engine::Node& r = scene.CreateNode("R", &hips);
    auto& f = hips.AddComponent<RagdollFollow>();
    // Before the first update this is the all-zero quaternion, which is not a rotation; the
    // identity would have w = 1.
    EXPECT_EQ(f._tempQuaternion, glm::quat(0, 0, 0, 0));
    f.LeftLeg = &l;
    f.RightLeg = &r;
    f.BendRotate = c.bend;
    l.SetLocalEulerAngles({c.left, 0, 0});
    r.SetLocalEulerAngles({c.right, 0, 0});
    engine::log::Capture capture;
    // Calling the update directly runs it once, with no physics step to move the hips or the legs
    // in between.
    f.FixedUpdate();
    EXPECT_EQ(capture.Contains("v = "), c.logged);
    // The expected target puts the yaw about y and the bend about z; the legs' own x angles do not
    // appear in it.
    const glm::quat want = engine::Euler(0, c.yaw, c.bend);
    EXPECT_LT(engine::Angle(f._tempQuaternion, want), 1e-2f);
    ConfigurableJoint probe;
    ActiveRagdoll::JointRotationExtensions::SetTargetRotationLocal(probe, want, engine::Euler(0, 10, 0));
    EXPECT_LT(engine::Angle(joint.TargetRotation(), probe.TargetRotation()), 1e-2f);
    // The hips go at once, and with them the legs below, so the next case starts without leftovers
    // from this one.
    engine::DestroyImmediate(hips);
  }
}

TEST_F(RagdollFixture, SetJointTranformAnchorsAFreeJointToItsFollowedNode) {
  engine::Node& follow = scene.CreateNode("Follow");
  follow.SetPosition({1, 2, 3});
  engine::Node& a = scene.CreateNode("A");
  auto& ja = a.AddComponent<ConfigurableJoint>();
  a.AddComponent<SetJointTranform>().Follow = &follow;
  engine::Node& b = scene.CreateNode("B");
  auto& other = b.AddComponent<Rigidbody>();
  engine::Node& c = scene.CreateNode("C");
  auto& jc = c.AddComponent<ConfigurableJoint>();
  // Joint C gets its connected body before the follower is added and before any step runs, so the
  // follower finds it already connected.
  jc.SetConnectedBody(&other);
  c.AddComponent<SetJointTranform>().Follow = &follow;
  app.Step(kStep);
  // For the free joint the automatic anchor has to be off, since otherwise the anchor would be
  // derived from the joint's own placement and not from the followed node.
  EXPECT_FALSE(ja.AutoConfigureConnectedAnchor());
  EXPECT_EQ(ja.ConnectedAnchor(), glm::vec3(1, 2, 3));
  EXPECT_TRUE(jc.AutoConfigureConnectedAnchor()) << "a connected joint is left alone";
  // Moving the node after the first step shows that the anchor is refreshed while running and not
  // just set once.
  follow.SetPosition({4, 5, 6});
  app.Step(kStep);
  EXPECT_EQ(ja.ConnectedAnchor(), glm::vec3(4, 5, 6));
}

// ---------------------------------------------------------------------------------------------

float Tilt(const engine::Node& n) { return engine::Angle(n.Rotation(), glm::quat(1, 0, 0, 0)); }

TEST_F(RagdollFixture, StandsUprightForTenSecondsWithNoInput) {
  Figure();
  // The height is read before any step, so sagging while the springs take up the load counts
  // against the 5 cm allowed.
  const float headY = Part(Parts::Head).Position().y;
  Seconds(10.f);
  EXPECT_NEAR(Part(Parts::Head).Position().y, headY, 0.05f);
  // Tilt is the whole angle away from the identity rotation, so turning on the spot counts as well
  // as leaning over.
  EXPECT_LT(Tilt(Part(Parts::Body)), 10.f);
  EXPECT_LT(Tilt(Part(Parts::Head)), 15.f);
  for (int i = 0; i < kParts; ++i) {
    const auto p = static_cast<Parts>(i);
    EXPECT_TRUE(Finite(Part(p).Position()));
    // Speed is read only once, after the ten seconds, so movement while settling is allowed.
    EXPECT_LT(glm::length(Body(p).Velocity()), 0.1f) << RagdollConfig::PartName(p);
  }
}

TEST_F(RagdollFixture, TheDeathPushKnocksItOverAndItComesToRest) {
  RagdollConfig& rc = Figure();
  Seconds(1.f);
  // Death: the body goes limp, lets go of its anchor and is pushed once.
  rc.UpdateJoinDriverLay();
  rc.GetPhyJoins(Parts::Root)->SetEnabled(false);
  engine::Node& root = Part(Parts::Root);
  // The push is equal parts up and backward, 100 along each, which makes its length about 141.
  Body(Parts::Root).AddForce(100.f * (root.Up() - root.Forward()));
  float fastest = 0.f;
  // 400 steps of 0.02 s are 8 seconds, enough for the fall and for coming to rest.
  for (int step = 0; step < 400; ++step) {
    app.Step(kStep);
    for (int i = 0; i < kParts; ++i) {
      const auto p = static_cast<Parts>(i);
      // This is an ASSERT so that the test ends at the first bad position; otherwise each later
      // step would repeat the same failures.
      ASSERT_TRUE(Finite(Part(p).Position())) << RagdollConfig::PartName(p);
      fastest = std::max(fastest, glm::length(Body(p).Velocity()));
      EXPECT_LT(glm::length(Part(p).Position()), 5.f) << "stays near where it stood";
      // The floor's top is at y = 0, and the 0.2 leaves room for contacts that sink in a little
      // during the impact.
      EXPECT_GT(Part(p).Position().y, -0.2f) << "stays on the floor";
    }
  }
  EXPECT_LT(fastest, 15.f) << "no explosion";
  EXPECT_LT(Part(Parts::Head).Position().y, 0.6f) << "lies on the floor";
  for (int i = 0; i < kParts; ++i) EXPECT_LT(glm::length(Body(static_cast<Parts>(i)).Velocity()), 0.2f);
}

TEST_F(RagdollFixture, DeactivatingAndReenablingKeepsThePose) {
  Figure();
  // The pose is recorded after a second of settling, so the later comparison does not pick up the
  // first sag.
  Seconds(1.f);
  std::vector<glm::vec3> at;
  std::vector<glm::quat> turned;
  for (int i = 0; i < kParts; ++i) {
    at.push_back(Part(static_cast<Parts>(i)).Position());
    turned.push_back(Part(static_cast<Parts>(i)).Rotation());
  }
  figure->SetActive(false);
  Seconds(0.5f);
  figure->SetActive(true);
  // The second after reactivation gives a joint that took up a different rest pose time to pull
  // its part away, which a check made at once could miss.
  Seconds(1.f);
  for (int i = 0; i < kParts; ++i) {
    SCOPED_TRACE(RagdollConfig::PartName(static_cast<Parts>(i)));
    EXPECT_LT(glm::length(Part(static_cast<Parts>(i)).Position() - at[static_cast<std::size_t>(i)]), 0.02f);
    EXPECT_LT(engine::Angle(Part(static_cast<Parts>(i)).Rotation(), turned[static_cast<std::size_t>(i)]), 3.f);
  }
}

TEST_F(RagdollFixture, RandomTargetsAndPushesNeverBlowItUp) {
  RagdollConfig& rc = Figure();
  // A fixed seed makes a failure repeatable on the same build. The distributions and the order in
  // which arguments are evaluated may differ between compilers, so the exact pushes can too.
  std::mt19937 rng(20261224);
  std::uniform_real_distribution<float> unit(-1.f, 1.f);
  std::uniform_int_distribution<int> anyPart(0, kParts - 1);
  float fastest = 0.f;
  for (int step = 0; step < 1000; ++step) {  // 20 s of game time
    // A new target comes every 0.2 s, with up to 120 degrees either way about each axis.
    if (step % 10 == 0) {
      rc.SetTargetLocalRotation(static_cast<Parts>(anyPart(rng)), glm::vec3(unit(rng), unit(rng), unit(rng)) * 120.f);
    }
    // A push comes every 0.5 s, up to 3000 along each axis, on a part picked independently of the
    // one that got the target.
    if (step % 25 == 0) {
      const glm::vec3 push(unit(rng), unit(rng), unit(rng));
      Body(static_cast<Parts>(anyPart(rng))).AddForce(push * 3000.f);
    }
    // The modes change every 5 seconds. Steps 0, 250, 500 and 750 select stand, weapon, lay and
    // reach, so each runs once in the 1000 steps.
    if (step % 250 == 0) {
      switch ((step / 250) % 4) {
        case 0: rc.UpdateJoinDriverStand(); break;
        case 1: rc.UpdateJoinDriverWeapon(); break;
        case 2: rc.UpdateJoinDriverLay(); break;
        case 3: rc.UpdateJoinDriverReach(); break;
      }
    }
    // Step 700 falls in the lay mode, so its last second and the whole of the reach mode run with
    // the root joint off.
    if (step == 700) rc.GetPhyJoins(Parts::Root)->SetEnabled(false);  // loose from here on
    app.Step(kStep);
    for (int i = 0; i < kParts; ++i) {
      const auto p = static_cast<Parts>(i);
      ASSERT_TRUE(Finite(Part(p).Position())) << "step " << step;
      // Velocity is asserted finite before it reaches std::max, which returns its first argument
      // when the second is NaN and would hide the failure.
      ASSERT_TRUE(Finite(Body(p).Velocity())) << "step " << step;
      fastest = std::max(fastest, glm::length(Body(p).Velocity()));
    }
  }
  EXPECT_LT(fastest, 60.f) << "energy stays bounded";
  for (int i = 0; i < kParts; ++i) EXPECT_LT(glm::length(Part(static_cast<Parts>(i)).Position()), 60.f);
}

}  // namespace

#include "engine/render/MeshRenderer.h"
#include "game/ragdoll/RagdollPlayer.h"

namespace {

TEST_F(RagdollFixture, TheSettingBuildsThePlayerAsTheRagdollAndItsDeathThrowsIt) {
  EXPECT_FALSE(RagdollPlayer::Enabled()) << "off as shipped";
  Floor();
  engine::Node& body = scene.CreateNode("Body");
  engine::Node& torso = scene.CreateNode("Torso", &body);
  auto& mesh = torso.AddComponent<engine::render::MeshRenderer>();
  // With the setting off, Build returns null and has to leave the existing mesh visible.
  EXPECT_EQ(RagdollPlayer::Build(body), nullptr);
  EXPECT_TRUE(mesh.Enabled());
  EXPECT_FALSE(RagdollPlayer::PushOver(body, {0, 100, -100})) << "no ragdoll: the caller pushes";

  RagdollPlayer::SetEnabled(true);
  RagdollConfig* rc = RagdollPlayer::Build(body);
  // The setting is static and would outlast this test. Turning it off before the next ASSERT means
  // that an early exit there cannot leave it on for others.
  RagdollPlayer::SetEnabled(false);
  ASSERT_NE(rc, nullptr);
  // Figure() is not used here, so config is set by hand for Part, which reads it.
  config = rc;
  EXPECT_FALSE(mesh.Enabled()) << "the ragdoll draws the figure";
  EXPECT_TRUE(Part(Parts::UpperLeftArm).GetComponentInChildren<engine::render::MeshRenderer>()->Enabled());
  // Build has to leave the figure in the standing mode, because the test itself makes no mode
  // switch.
  EXPECT_EQ(rc->GetPhyJoins(Parts::Body)->AngularXDrive(),
            PlayerCfg::Ince()->StandPartSpring.DictPartJoinDrive()->at(Parts::Body));
  Seconds(1.f);
  const float standing = Part(Parts::Head).Position().y;
  EXPECT_GT(standing, 1.4f);
  // The setting is off again by now, so PushOver has to act on the ragdoll already built for this
  // body. It returns true when it took the push, and letting go of the root joint is what allows
  // the figure to fall.
  EXPECT_TRUE(RagdollPlayer::PushOver(body, 100.f * (glm::vec3(0, 1, 0) - body.Forward())));
  EXPECT_FALSE(rc->GetPhyJoins(Parts::Root)->Enabled());
  Seconds(5.f);
  EXPECT_LT(Part(Parts::Head).Position().y, 0.6f) << "thrown down";
}

}  // namespace
