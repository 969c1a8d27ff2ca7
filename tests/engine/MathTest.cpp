/*
 * Pins down the math conventions the engine relies on, with small cases whose results can be
 * worked out by hand. Angles are in degrees, +z is forward, +y is up and +x is right, and Euler
 * angles turn about z, then x, then y. The tests go from rotations to vectors, scalars, SmoothDamp
 * and finally the transforms built from them. Most results are compared within a tolerance, and
 * rotations by the angle between them, because one rotation has two quaternions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/math/Math.h"
#include "engine/math/Rotation.h"
#include "engine/math/TransformMath.h"
#include "engine/math/Vector.h"

namespace {

constexpr float kTol = 1e-4f;

// Compares each axis by itself, so a failure names the axis. A tolerance of 0 demands exact
// values.
void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
  EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

// Same rotation: q and -q are equal rotations.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) { EXPECT_NEAR(engine::Angle(a, b), 0.f, 0.05f); }

struct EulerCase {
  glm::vec3 euler;
  glm::vec3 input;
  glm::vec3 expected;
};

class EulerMapping : public testing::TestWithParam<EulerCase> {};

// Tests the effect on a vector rather than the quaternion's numbers, since a wrong sign or order
// of turns shows there at once.
TEST_P(EulerMapping, RotatesVectorsAsTheWorldConventionSays) {
  const auto& c = GetParam();
  ExpectVec(engine::Euler(c.euler) * c.input, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EulerMapping,
    testing::Values(
        // Turning about +y by 90 takes forward to right.
        EulerCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        // Pitching about +x by 90 takes forward to down.
        EulerCase{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        // Rolling about +z by 90 takes right to up.
        EulerCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        // z first, then x, then y: right -> up (z) -> forward (x) -> right (y).
        EulerCase{{90, 90, 90}, {1, 0, 0}, {1, 0, 0}},
        // The same angles applied in another order would send up elsewhere:
        // up -> left (z) -> left (x) -> forward (y).
        EulerCase{{90, 90, 90}, {0, 1, 0}, {0, 0, 1}},
        EulerCase{{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
        EulerCase{{0, 180, 0}, {1, 0, 0}, {-1, 0, 0}}));

TEST(Rotation, EulerRoundTripsThroughQuaternion) {
  const glm::vec3 cases[] = {{0, 0, 0},   {10, 20, 30},  {-30, 45, 170}, {80, 300, 5},
                             {0, 359, 0}, {270, 10, 20}, {90, 30, 0},    {-90, 30, 0}};
  for (const auto& e : cases) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    const glm::quat q = engine::Euler(e);
    const glm::vec3 back = engine::EulerAngles(q);
    // Angles come back in the range from 0 up to but not including 360, so -30 returns as 330.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.f);
      EXPECT_LT(back[i], 360.f);
    }
    // Compares rotations, not angles. At a pitch of 90 or -90, yaw and roll turn about the same
    // axis, so many angle triples describe one rotation and the input triple need not return.
    ExpectSameRotation(engine::Euler(back), q);
  }
  // Angles inside the principal range come back unchanged.
  ExpectVec(engine::EulerAngles(engine::Euler(10, 20, 30)), {10, 20, 30}, 1e-3f);
  ExpectVec(engine::EulerAngles(engine::Euler(-30, 45, 170)), {330, 45, 170}, 1e-3f);
}

TEST(Rotation, LookRotationPointsForwardAlongTheGivenDirection) {
  // The directions need not have length 1, nor `up` be perpendicular to them. The one almost
  // straight down is the hard case: its cross product with `up` is just 0.001 long.
  struct Case {
    glm::vec3 forward, up;
  } cases[] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}, {{1, 1, 1}, {0, 1, 0}},
               {{0, -1, 0.001f}, {0, 1, 0}}, {{3, 0, 4}, {1, 1, 0}}};
  for (const auto& c : cases) {
    const glm::quat q = engine::LookRotation(c.forward, c.up);
    ExpectVec(q * engine::kForward, glm::normalize(c.forward));
    // +y stays on the side of `up` and +x is perpendicular to it.
    EXPECT_GT(glm::dot(q * engine::kUp, c.up), 0.f);
    // A dot product of 1 between unit vectors means they are equal, so +x must be the normalized
    // cross(up, forward), in that order. The other order would give -1.
    EXPECT_NEAR(glm::dot(q * engine::kRight, glm::normalize(glm::cross(c.up, c.forward))), 1.f, kTol);
  }
  ExpectSameRotation(engine::LookRotation({1, 0, 0}), engine::Euler(0, 90, 0));
  // Without a direction to face, the result is the identity.
  ExpectSameRotation(engine::LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0));
  // Up parallel to forward still faces forward.
  ExpectVec(engine::LookRotation({0, 1, 0}, {0, 1, 0}) * engine::kForward, {0, 1, 0});
}

TEST(Rotation, FromToAndRotateTowards) {
  ExpectVec(engine::FromToRotation({0, 0, 1}, {1, 0, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
  // Opposite vectors have no single turning axis, so the test checks where the vector ends up and
  // not which way it turned. The length of the target, 2, plays no part.
  ExpectVec(engine::FromToRotation({0, 0, 1}, {0, 0, -2}) * glm::vec3(0, 0, 1), {0, 0, -1});
  // The last argument is the largest turn in degrees: 45 of the 90 to go.
  const glm::quat half = engine::RotateTowards(glm::quat(1, 0, 0, 0), engine::Euler(0, 90, 0), 45.f);
  ExpectSameRotation(half, engine::Euler(0, 45, 0));
  EXPECT_NEAR(engine::Angle(glm::quat(1, 0, 0, 0), engine::Euler(0, 0, 30)), 30.f, 1e-2f);
}

TEST(Vector, NormalizeGivesZeroAtOrBelowThreshold) {
  ExpectVec(engine::Normalize(glm::vec3(3, 0, 4)), {0.6f, 0, 0.8f});
  // Length 1e-5 still counts as zero, while 2e-5 below is scaled up to length 1. Callers can get a
  // zero vector back and must not count on length 1.
  ExpectVec(engine::Normalize(glm::vec3(1e-5f, 0, 0)), {0, 0, 0}, 0.f);
  ExpectVec(engine::Normalize(glm::vec3(2e-5f, 0, 0)), {1, 0, 0});
  ExpectVec(engine::Normalize(glm::vec3(0)), {0, 0, 0}, 0.f);
}

TEST(Vector, AnglesAndInterpolation) {
  EXPECT_NEAR(engine::Angle(glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)), 90.f, kTol);
  EXPECT_NEAR(engine::Angle(glm::vec3(1, 0, 0), glm::vec3(-2, 0, 0)), 180.f, kTol);
  // A zero vector has no direction. The answer is 0 rather than NaN.
  EXPECT_EQ(engine::Angle(glm::vec3(0), glm::vec3(1, 0, 0)), 0.f);
  // The sign follows the Euler convention: forward to right about +y is positive, as in a yaw of
  // 90.
  EXPECT_NEAR(engine::SignedAngle({0, 0, 1}, {1, 0, 0}, engine::kUp), 90.f, kTol);
  EXPECT_NEAR(engine::SignedAngle({0, 0, 1}, {-1, 0, 0}, engine::kUp), -90.f, kTol);
  ExpectVec(engine::MoveTowards(glm::vec3(0), glm::vec3(10, 0, 0), 3.f), {3, 0, 0});
  // A step longer than the way left stops at the target.
  ExpectVec(engine::MoveTowards(glm::vec3(0), glm::vec3(1, 0, 0), 3.f), {1, 0, 0});
  ExpectVec(engine::Lerp(glm::vec3(0), glm::vec3(2, 4, 6), 0.5f), {1, 2, 3});
  // The factor is clamped to 1, so 2 gives the end point and not (4, 8, 12).
  ExpectVec(engine::Lerp(glm::vec3(0), glm::vec3(2, 4, 6), 2.f), {2, 4, 6});
  // The plane's normal need not have length 1: (0, 2, 0) removes just the y part.
  ExpectVec(engine::ProjectOnPlane({1, 2, 3}, {0, 2, 0}), {1, 0, 3});
}

TEST(Scalar, Helpers) {
  // Angles take the short way round: from 350 to 10 is +20, not -340. LerpAngle does not wrap its
  // result, so halfway is 360 and not 0. InverseLerp over an empty range gives 0 instead of
  // dividing by zero.
  struct Case {
    float got, want;
  } cases[] = {
      {engine::Lerp(0, 10, 0.25f), 2.5f},          {engine::Lerp(0, 10, -1), 0},
      {engine::LerpUnclamped(0, 10, 2), 20},       {engine::InverseLerp(2, 4, 3), 0.5f},
      {engine::InverseLerp(2, 2, 3), 0},           {engine::MoveTowards(0, 5, 2), 2},
      {engine::MoveTowards(0, -5, 2), -2},         {engine::MoveTowards(4, 5, 2), 5},
      {engine::Repeat(370, 360), 10},              {engine::Repeat(-10, 360), 350},
      {engine::DeltaAngle(350, 10), 20},           {engine::DeltaAngle(10, 350), -20},
      {engine::DeltaAngle(0, 180), 180},           {engine::LerpAngle(350, 10, 0.5f), 360},
      {engine::MoveTowardsAngle(350, 10, 5), 355}, {engine::Clamp01(1.5f), 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(cases[i].got, cases[i].want, kTol) << "case " << i;
  // 1 + 1e-7 rounds to the next float above 1, so this pair differs and a plain == would fail.
  EXPECT_TRUE(engine::Approximately(1.f, 1.f + 1e-7f));
  EXPECT_FALSE(engine::Approximately(1.f, 1.001f));
}

TEST(SmoothDamp, FirstStepMatchesTheSpringFormula) {
  // current 0, target 10, v 0, smoothTime 1, dt 0.1: omega 2, x 0.2.
  const float e = 1.f / (1.f + 0.2f + 0.48f * 0.04f + 0.235f * 0.008f);
  const float change = -10.f;
  const float temp = (0.f + 2.f * change) * 0.1f;
  const float wantV = (0.f - 2.f * temp) * e;
  // In numbers: e is about 0.8189, temp is -2, the new velocity is 4 * e, about 3.276, and the new
  // value is 10 - 12 * e, about 0.173.
  const float want = 10.f + (change + temp) * e;
  float v = 0.f;
  EXPECT_NEAR(engine::SmoothDamp(0.f, 10.f, v, 1.f, 0.1f), want, 1e-5f);
  EXPECT_NEAR(v, wantV, 1e-5f);
}

TEST(SmoothDamp, ConvergesWithoutOvershoot) {
  struct Case {
    float start, target, velocity, smoothTime, dt;
  } cases[] = {{0, 10, 0, 0.3f, 0.02f}, {5, -3, 0, 0.1f, 0.02f}, {0, 1, 50, 0.3f, 0.02f},
               {0, 100, 0, 1.f, 0.5f},  {2, 2, 1, 0.3f, 0.02f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "->" << c.target << " v" << c.velocity);
    float x = c.start;
    float v = c.velocity;
    // Makes one test serve both directions. Going from 5 to -3 the sign is -1, so a value of -3.1
    // gives +0.1 and fails.
    const float sign = c.target >= c.start ? 1.f : -1.f;
    for (int i = 0; i < 2000; ++i) {
      x = engine::SmoothDamp(x, c.target, v, c.smoothTime, c.dt);
      // A start on the target has no far side to overshoot to, so that case is judged only by
      // where it comes to rest.
      if (c.start != c.target) {
        EXPECT_LE((x - c.target) * sign, 1e-4f) << "overshoot at step " << i;
      }
    }
    EXPECT_NEAR(x, c.target, 1e-3f);
    EXPECT_NEAR(v, 0.f, 1e-2f);
  }
}

TEST(SmoothDamp, MaxSpeedLimitsTheStepAndZeroTimeStepIsSafe) {
  float v = 0.f;
  float x = 0.f;
  // The velocity is kept between the calls, so all ten steps must reuse the same `v`.
  for (int i = 0; i < 10; ++i) x = engine::SmoothDamp(x, 100.f, v, 0.1f, 1.f, 0.02f);
  EXPECT_LT(x, 0.25f);  // at most 1 unit/s over 0.2 s
  float still = 0.f;
  EXPECT_EQ(engine::SmoothDamp(3.f, 3.f, still, 0.3f, 0.f), 3.f);
  // The velocity is both read and written, so one NaN here would spoil every later step.
  EXPECT_FALSE(std::isnan(still));
}

TEST(SmoothDamp, VectorConvergesWithoutOvershoot) {
  glm::vec3 x(0), v(0);
  const glm::vec3 target(3, -4, 12);
  for (int i = 0; i < 500; ++i) {
    x = engine::SmoothDamp(x, target, v, 0.3f, 0.02f);
    // The path starts at the origin, so passing the target would show as a length above the
    // target's, which is 13.
    EXPECT_LE(glm::length(x), glm::length(target) + 1e-4f);
  }
  ExpectVec(x, target, 1e-3f);
  // The change is limited by length: 10 units/s for 0.1 s.
  glm::vec3 y(0), w(0);
  y = engine::SmoothDamp(y, glm::vec3(0, 0, 100), w, 0.1f, 10.f, 0.1f);
  EXPECT_LT(glm::length(y), 1.01f);
}

TEST(TransformMath, ComposeAndInvert) {
  const glm::vec3 pos(1, 2, 3);
  const glm::quat rot = engine::Euler(0, 90, 0);
  const glm::vec3 scale(2, 2, 2);
  const glm::mat4 m = engine::ComposeTRS(pos, rot, scale);
  // Local +z, scaled by 2 and turned to +x, then moved.
  ExpectVec(engine::TransformPoint(m, {0, 0, 1}), {3, 2, 3});
  // The version without a matrix must agree with the matrix above, and the next line undoes it.
  ExpectVec(engine::TransformPoint(pos, rot, scale, {0, 0, 1}), {3, 2, 3});
  ExpectVec(engine::InverseTransformPoint(pos, rot, scale, {3, 2, 3}), {0, 0, 1});
  // A vector is scaled and turned but not moved: (0, 0, 1) becomes (2, 0, 0). A direction, on the
  // next line, is only turned and keeps its length.
  ExpectVec(engine::TransformVector(m, {0, 0, 1}), {2, 0, 0});
  ExpectVec(engine::TransformDirection(rot, {0, 0, 1}), {1, 0, 0});
  ExpectVec(engine::InverseTransformDirection(rot, {1, 0, 0}), {0, 0, 1});
  // The inverse undoes the turn first and then divides by the scale, so (2, 0, 0) goes back to (0,
  // 0, 1).
  ExpectVec(engine::InverseTransformVector(rot, scale, {2, 0, 0}), {0, 0, 1});
  // Composing parent and child matrices equals carrying the point through each frame.
  const glm::mat4 child = engine::ComposeTRS({0, 1, 0}, engine::Euler(90, 0, 0), {1, 3, 1});
  // The child takes this point to (0.5, -1, -3), and the parent takes that to (-5, 0, 2). The
  // child's uneven scale and its own turn make a wrong order of the matrices visible.
  const glm::vec3 p(0.5f, -1, 2);
  ExpectVec(engine::TransformPoint(m * child, p),
            engine::TransformPoint(pos, rot, scale, engine::TransformPoint({0, 1, 0}, engine::Euler(90, 0, 0), {1, 3, 1}, p)));
  // A zero scale axis does not divide by zero.
  ExpectVec(engine::InverseTransformPoint({0, 0, 0}, glm::quat(1, 0, 0, 0), {0, 1, 1}, {5, 1, 1}), {0, 1, 1});
}

}  // namespace
