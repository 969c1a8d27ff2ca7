#pragma once
// A camera on a node: looks along the node's +z with +y up (left-handed world), perspective or
// orthographic, over the whole screen (engine/ui/Screen.h). Projects world points to the screen
// and back; the front end's renderer reads its matrices and background colour.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine::render {

class Camera : public Component {
 public:
  const char* TypeName() const override { return "Camera"; }

  // The first enabled camera on an active node tagged "MainCamera" (in the order they were
  // enabled); nullptr when there is none.
  static Camera* Main();
  // Enabled cameras on active nodes, in the order they were enabled.
  static std::vector<Camera*> AllCameras();

  // Screen width over height.
  static float Aspect();
  // World to camera space: the inverse of the node's position and rotation (scale ignored).
  glm::mat4 WorldToCameraMatrix() const;
  // Camera space to clip space (depth -1 at the near plane, 1 at the far plane).
  glm::mat4 ProjectionMatrix() const;

  // (x, y) in [0, 1] across the screen from the bottom-left corner; z the distance in front
  // of the camera along its forward axis.
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  // (x, y) in pixels from the bottom-left corner; z as above.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // Inverses: z is the distance in front of the camera.
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;

  void OnEnable() override;
  void OnDisable() override;

  float fieldOfView = 60.f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  bool orthographic = false;
  float orthographicSize = 5.f;  // half the view's height in world units
  glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
  int depth = 0;  // draw order among cameras, lowest first
};

// Registers Camera for prefabs and scenes (fields: enabled, fieldOfView, nearClipPlane,
// farClipPlane, orthographic, orthographicSize, backgroundColor, depth) and the mesh renderer,
// light and environment types (engine/render/MeshRenderer.h). Idempotent.
void RegisterRenderTypes();

}  // namespace engine::render
