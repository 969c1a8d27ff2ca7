#pragma once
// Scalar helpers the game uses: clamping, interpolation, angle wrapping and the
// critically damped smoothing step. Angles are in degrees.
#include <limits>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.f;
inline constexpr float kRad2Deg = 180.f / kPi;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

float Clamp(float value, float min, float max);
float Clamp01(float value);
int Clamp(int value, int min, int max);

// a + (b - a) * t with t clamped to [0, 1]; the unclamped form extrapolates.
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
// Where `value` lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);
// Moves `current` toward `target` by at most `maxDelta` (never past it).
float MoveTowards(float current, float target, float maxDelta);

// `t` wrapped into [0, length).
float Repeat(float t, float length);
// Shortest signed difference from `current` to `target` in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// Like Lerp but through the shortest way around the circle.
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);

// True when a and b are equal up to a small relative tolerance.
bool Approximately(float a, float b);

// One step of the critically damped spring (Game Programming Gems 4, ch. 1.10): moves
// `current` toward `target` so that it arrives in about `smoothTime` seconds without
// overshooting. `velocity` is carried between calls; the change per call is limited by
// `maxSpeed * smoothTime`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  return SmoothDamp(current, target, velocity, smoothTime, kInfinity, deltaTime);
}

}  // namespace engine
