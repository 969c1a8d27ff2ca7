#pragma once
// Rotations as glm quaternions, with the world's conventions: +x right, +y up, +z forward
// (left-handed), angles in degrees, Euler angles applied about z, then x, then y.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {

// Rotation of `degrees` about `axis` (a positive angle about +y turns +z toward +x).
glm::quat AngleAxis(float degrees, const glm::vec3& axis);

// Rotation from Euler angles in degrees: about z first, then x, then y.
glm::quat Euler(float x, float y, float z);
glm::quat Euler(const glm::vec3& degrees);
// Euler angles (degrees, each in [0, 360)) that Euler() turns back into `q`. At x = ±90 the
// z and y turns coincide; the z part is then reported as 0.
glm::vec3 EulerAngles(const glm::quat& q);

// The rotation whose +z points along `forward` and whose +y lies as close to `up` as it can.
// A zero `forward` gives the identity; an `up` parallel to `forward` gives the shortest turn
// from +z to `forward`.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0.f, 1.f, 0.f));
// The shortest rotation that turns direction `from` into direction `to`.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);

// Angle in degrees between two rotations.
float Angle(const glm::quat& a, const glm::quat& b);
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
// Turns `from` toward `to` by at most `maxDegrees`.
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);

}  // namespace engine
