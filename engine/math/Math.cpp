/*
 * Stateless scalar arithmetic on floats, plus one integer clamp. The angle functions first reduce
 * a difference to its shortest signed form through Repeat and DeltaAngle, then hand it to the
 * linear helpers. SmoothDamp needs memory from one step to the next, which the caller holds in
 * velocity and must pass back unchanged.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
float Clamp01(float value) { return Clamp(value, 0.f, 1.f); }
int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.f;
  return Clamp01((value - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + std::copysign(maxDelta, target - current);
}

float Repeat(float t, float length) {
  if (length <= 0.f) return 0.f;
  // Rounding down, not toward zero, keeps negative input in range: -30 with length 360 gives floor
  // -1, so r is 330.
  float r = t - std::floor(t / length) * length;
  // For a tiny negative t the sum can round up to length itself, which would break the half-open
  // range.
  return r >= length ? 0.f : r;
}

float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.f);
  if (delta > 180.f) delta -= 360.f;
  return delta;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  // Within reach the target comes back as given, not as current + delta. From 350 toward 10, a
  // maxDelta of 30 returns 10, while 5 returns 355.
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float goal = target;
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  const float reach = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float out = reach + (change + temp) * e;
  // Never pass the goal: arriving stops the motion.
  if ((goal - current > 0.f) == (out > goal)) {
    out = goal;
    velocity = 0.f;
  }
  return out;
}

}  // namespace engine
