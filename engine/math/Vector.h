#pragma once
// Vector helpers on glm: normalising with the engine's threshold, interpolation,
// angles between directions and the vector form of the smoothing step.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Math.h"

namespace engine {

// Directions with a length at or below this normalise to the zero vector.
inline constexpr float kNormalizeEpsilon = 1e-5f;

inline constexpr glm::vec3 kRight{1.f, 0.f, 0.f};
inline constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
inline constexpr glm::vec3 kForward{0.f, 0.f, 1.f};

glm::vec3 Normalize(const glm::vec3& v);
glm::vec2 Normalize(const glm::vec2& v);

glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t);
glm::vec3 LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t);
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance);
// `v` with its length limited to `maxLength`.
glm::vec3 ClampLength(const glm::vec3& v, float maxLength);

// Unsigned angle in degrees between two directions (0 when either is near zero).
float Angle(const glm::vec3& from, const glm::vec3& to);
// Angle from `from` to `to`, positive when the turn is a positive rotation about `axis`
// (a turn from +z to +x about +y is +90).
float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);

glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal);

// The smoothing step for vectors: the change is limited by length and the result never
// passes the goal.
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime);
inline glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                            float smoothTime, float deltaTime) {
  return SmoothDamp(current, target, velocity, smoothTime, kInfinity, deltaTime);
}

}  // namespace engine
