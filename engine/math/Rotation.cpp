/*
 * Builds, decomposes, compares and interpolates quaternions, taking degrees and converting to
 * radians where glm needs them. Directions pass through Normalize first, whose zero vector marks
 * input too short to use and leads to the identity. LookRotation falls back on FromToRotation when
 * its up vector gives no sideways axis, and RotateTowards uses Angle to turn a limit in degrees
 * into a slerp fraction.
 */
#include "engine/math/Rotation.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "engine/math/Math.h"
#include "engine/math/Vector.h"

namespace engine {
namespace {

// Brings the signed results of asin and atan2 into [0, 360): -90 becomes 270.
float Wrap360(float degrees) {
  float r = Repeat(degrees, 360.f);
  // Snap values a rounding error below 360 (or above 0) to 0.
  if (360.f - r < 1e-4f || r < 1e-4f) r = 0.f;
  return r;
}

}  // namespace

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
  const glm::vec3 n = Normalize(axis);
  if (n == glm::vec3(0.f)) return glm::quat(1.f, 0.f, 0.f, 0.f);
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

glm::quat Euler(float x, float y, float z) {
  // The rightmost factor acts first, hence z, x, y. EulerAngles relies on this order.
  return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}

glm::quat Euler(const glm::vec3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

glm::vec3 EulerAngles(const glm::quat& q) {
  // m = Ry * Rx * Rz; glm matrices are indexed [column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // This element is -sin(x) for that order; the clamp stops rounding from pushing asin into NaN.
  const float sinX = std::clamp(-m[2][1], -1.f, 1.f);
  const float x = std::asin(sinX);
  float y = 0.f;
  float z = 0.f;
  // The limit is reached about 0.26 degrees short of ±90, where both atan2 arguments shrink toward
  // zero.
  if (std::fabs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the whole turn about the vertical into y.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 a = Normalize(from);
  const glm::vec3 b = Normalize(to);
  if (a == glm::vec3(0.f) || b == glm::vec3(0.f)) return glm::quat(1.f, 0.f, 0.f, 0.f);
  const float cosine = std::clamp(glm::dot(a, b), -1.f, 1.f);
  if (cosine < -0.999999f) {
    // Opposite directions: half a turn about any axis perpendicular to `from`.
    glm::vec3 axis = glm::cross(kRight, a);
    // The first cross product vanishes when `from` lies along the x axis, so the up axis takes
    // over.
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kUp, a);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  const glm::vec3 axis = glm::cross(a, b);
  // Normalising (1 + cos, cross) yields the half-angle form without trigonometry: a 90 degree turn
  // gives w = 1 and a unit axis, scaled to 0.707 each.
  return glm::normalize(glm::quat(1.f + cosine, axis.x, axis.y, axis.z));
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const glm::vec3 z = Normalize(forward);
  if (z == glm::vec3(0.f)) return glm::quat(1.f, 0.f, 0.f, 0.f);
  const glm::vec3 side = glm::cross(up, z);
  if (glm::dot(side, side) < 1e-12f) return FromToRotation(kForward, z);
  const glm::vec3 x = glm::normalize(side);
  // Recomputed from z and x so the basis is orthonormal even when `up` is tilted against
  // `forward`.
  const glm::vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float Angle(const glm::quat& a, const glm::quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  // Turns below about 0.16 degrees count as 0, which makes RotateTowards finish on `to`.
  return d > 1.f - 1e-6f ? 0.f : 2.f * std::acos(d) * kRad2Deg;
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
  return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.f) return to;
  // With 90 degrees between them and a limit of 30, the fraction is 1/3.
  return glm::normalize(glm::slerp(from, to, std::min(1.f, maxDegrees / angle)));
}

}  // namespace engine
