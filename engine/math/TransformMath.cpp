/*
 * Carries points, directions and vectors between a frame's local space and its parent's, either
 * through a matrix or straight from position, rotation and scale. The forward path scales,
 * rotates, then translates; the inverse functions undo those steps in reverse order.
 */
#include "engine/math/TransformMath.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

glm::mat4 ComposeTRS(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
  glm::mat4 m = glm::mat4_cast(glm::normalize(rotation));
  // Scaling the columns equals multiplying by the scale on the right, so it acts before the
  // rotation.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(position, 1.f);
  return m;
}

glm::vec3 TransformPoint(const glm::mat4& m, const glm::vec3& point) { return glm::vec3(m * glm::vec4(point, 1.f)); }
glm::vec3 TransformVector(const glm::mat4& m, const glm::vec3& vector) {
  // A w of 0 cancels the translation column.
  return glm::vec3(m * glm::vec4(vector, 0.f));
}

glm::vec3 SafeReciprocal(const glm::vec3& v) {
  return {v.x != 0.f ? 1.f / v.x : 0.f, v.y != 0.f ? 1.f / v.y : 0.f, v.z != 0.f ? 1.f / v.z : 0.f};
}

glm::vec3 TransformPoint(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale,
                         const glm::vec3& localPoint) {
  return position + rotation * (scale * localPoint);
}

glm::vec3 InverseTransformPoint(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale,
                                const glm::vec3& point) {
  // An axis with zero scale comes back as 0, since its local coordinate was lost going out.
  return SafeReciprocal(scale) * (glm::inverse(rotation) * (point - position));
}

glm::vec3 TransformDirection(const glm::quat& rotation, const glm::vec3& localDirection) {
  return rotation * localDirection;
}

glm::vec3 InverseTransformDirection(const glm::quat& rotation, const glm::vec3& direction) {
  return glm::inverse(rotation) * direction;
}

glm::vec3 InverseTransformVector(const glm::quat& rotation, const glm::vec3& scale, const glm::vec3& vector) {
  return SafeReciprocal(scale) * (glm::inverse(rotation) * vector);
}

}  // namespace engine
