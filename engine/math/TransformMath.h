#pragma once
// Position/rotation/scale composition and the inverse transforms a node hierarchy needs.
// A TRS matrix applies scale, then rotation, then translation.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

glm::mat4 ComposeTRS(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);

// A point / a direction carried by a matrix (directions ignore translation).
glm::vec3 TransformPoint(const glm::mat4& m, const glm::vec3& point);
glm::vec3 TransformVector(const glm::mat4& m, const glm::vec3& vector);

// From the local space of a frame (position, rotation, scale) to its parent's space and back.
// A zero scale component maps to 0 on the way back instead of dividing by zero.
glm::vec3 TransformPoint(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale,
                         const glm::vec3& localPoint);
glm::vec3 InverseTransformPoint(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale,
                                const glm::vec3& point);
// Directions are turned by the rotation only, keeping their length.
glm::vec3 TransformDirection(const glm::quat& rotation, const glm::vec3& localDirection);
glm::vec3 InverseTransformDirection(const glm::quat& rotation, const glm::vec3& direction);
// Vectors are turned and scaled, not moved.
glm::vec3 InverseTransformVector(const glm::quat& rotation, const glm::vec3& scale, const glm::vec3& vector);

// Component-wise reciprocal with 0 for zero components.
glm::vec3 SafeReciprocal(const glm::vec3& v);

}  // namespace engine
