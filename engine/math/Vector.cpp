/*
 * Vector counterparts of the scalar helpers, working on whole lengths so that limits do not bend
 * the direction. Functions that divide by a length check for a vanishing one first and return a
 * defined result. SmoothDamp follows the same steps as the scalar form and likewise keeps its
 * state in the caller's velocity.
 */
#include "engine/math/Vector.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine {

glm::vec3 Normalize(const glm::vec3& v) {
  const float len = glm::length(v);
  return len > kNormalizeEpsilon ? v / len : glm::vec3(0.f);
}

glm::vec2 Normalize(const glm::vec2& v) {
  const float len = glm::length(v);
  return len > kNormalizeEpsilon ? v / len : glm::vec2(0.f);
}

glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * Clamp01(t); }
glm::vec3 LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
  const glm::vec3 delta = target - current;
  const float dist = glm::length(delta);
  // The zero test still matters when maxDistance is negative: it prevents a division by zero
  // below.
  if (dist <= maxDistance || dist == 0.f) return target;
  return current + delta / dist * maxDistance;
}

glm::vec3 ClampLength(const glm::vec3& v, float maxLength) {
  const float len = glm::length(v);
  return len > maxLength && len > 0.f ? v * (maxLength / len) : v;
}

float Angle(const glm::vec3& from, const glm::vec3& to) {
  const float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denom < 1e-15f) return 0.f;
  // Rounding can put the quotient just outside [-1, 1], where acos returns NaN.
  const float cosine = std::clamp(glm::dot(from, to) / denom, -1.f, 1.f);
  return std::acos(cosine) * kRad2Deg;
}

float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis) {
  const float angle = Angle(from, to);
  // A zero dot product keeps the angle positive, so opposite directions give +180.
  return glm::dot(axis, glm::cross(from, to)) < 0.f ? -angle : angle;
}

glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal) {
  const float sq = glm::dot(planeNormal, planeNormal);
  if (sq < 1e-15f) return v;
  // Dividing by the squared length allows a normal of any usable length: v (1, 3, 0) and normal
  // (0, 2, 0) give a factor of 6 / 4, leaving (1, 0, 0).
  return v - planeNormal * (glm::dot(v, planeNormal) / sq);
}

glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 goal = target;
  // Limits the lag as one length, not per component, so the pull still points straight at the
  // target.
  const glm::vec3 change = ClampLength(current - target, maxSpeed * smoothTime);
  const glm::vec3 reach = current - change;
  const glm::vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  glm::vec3 out = reach + (change + temp) * e;
  // Never pass the goal: arriving stops the motion.
  if (glm::dot(goal - current, out - goal) > 0.f) {
    out = goal;
    velocity = glm::vec3(0.f);
  }
  return out;
}

}  // namespace engine

