/*
 * Tracks enabled cameras in the engine state and converts points between world, viewport and
 * screen space. World points pass through the view matrix, then are scaled by the view's half
 * extents to viewport range 0 to 1, then to pixels; the reverse methods undo those steps.
 * Throughout, z carries the depth along the camera's forward axis in world units.
 */
#include "engine/render/Camera.h"
#include "engine/core/EngineState.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/ui/Screen.h"

namespace engine::render {

namespace {
// Entries stay in the order the cameras were enabled.
struct CameraList {
  std::vector<Ref<Camera>> list;
};
std::vector<Ref<Camera>>& EnabledCameras() { return EngineState::Part<CameraList>().list; }

// Drops references whose camera is gone. Main and AllCameras dereference entries unchecked, so
// they call this first.
void Prune() {
  auto& list = EnabledCameras();
  list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Camera>& c) { return !c; }), list.end());
}

// Half extents of the view at distance 1 (perspective) or in world units (orthographic).
glm::vec2 HalfExtents(const Camera& c) {
  // The field of view is vertical. At 60 degrees and an aspect of 16:9, the half height is tan 30,
  // about 0.577, and the half width about 1.026.
  const float aspect = Camera::Aspect();
  if (c.orthographic) return {c.orthographicSize * aspect, c.orthographicSize};
  const float tanHalf = std::tan(glm::radians(c.fieldOfView) * 0.5f);
  return {tanHalf * aspect, tanHalf};
}
}  // namespace

// With several matching cameras the one enabled first wins, whatever its depth. Returns null when
// none matches.
Camera* Camera::Main() {
  Prune();
  for (const Ref<Camera>& c : EnabledCameras()) {
    if (c->GetNode().CompareTag("MainCamera") && c->IsActiveAndEnabled()) return c.Get();
  }
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
  Prune();
  std::vector<Camera*> out;
  for (const Ref<Camera>& c : EnabledCameras()) {
    if (c->IsActiveAndEnabled()) out.push_back(c.Get());
  }
  return out;
}

float Camera::Aspect() {
  return static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
}

glm::mat4 Camera::WorldToCameraMatrix() const {
  const Node& n = GetNode();
  // The node's scale is left out, so a scaled parent does not stretch the view.
  glm::mat4 pose = glm::translate(glm::mat4(1.f), n.Position()) * glm::mat4_cast(n.Rotation());
  return glm::inverse(pose);
}

glm::mat4 Camera::ProjectionMatrix() const {
  if (orthographic) {
    glm::vec2 h = HalfExtents(*this);
    // Left-handed with clip depth from -1 to 1, so the camera looks along +z.
    return glm::orthoLH_NO(-h.x, h.x, -h.y, h.y, nearClipPlane, farClipPlane);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), Aspect(), nearClipPlane, farClipPlane);
}

// With a 90 degree view and aspect 1, the camera-space point (1, 0, 2) has ndc (0.5, 0) and
// returns (0.75, 0.5, 2). Behind a perspective camera z is negative and x and y come out mirrored,
// so callers need to check z.
glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const glm::vec3 p = glm::vec3(WorldToCameraMatrix() * glm::vec4(world, 1.f));
  const glm::vec2 h = HalfExtents(*this);
  glm::vec2 ndc;
  if (orthographic) {
    ndc = glm::vec2(p.x, p.y) / h;
  } else {
    // Points on the camera's plane have no projection; keep them finite.
    const float z = std::abs(p.z) < 1e-6f ? (p.z < 0.f ? -1e-6f : 1e-6f) : p.z;
    ndc = glm::vec2(p.x, p.y) / (h * z);
  }
  return {(ndc.x + 1.f) * 0.5f, (ndc.y + 1.f) * 0.5f, p.z};
}

// Pixels count from the bottom left, with y growing upward.
glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec3 v = WorldToViewportPoint(world);
  return {v.x * static_cast<float>(Screen::Width()), v.y * static_cast<float>(Screen::Height()), v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  const glm::vec2 ndc{viewport.x * 2.f - 1.f, viewport.y * 2.f - 1.f};
  const glm::vec2 h = HalfExtents(*this);
  // Perspective offsets grow with depth: (0.75, 0.5, 2) from the example above returns to (1, 0,
  // 2). At depth 0 every perspective point collapses onto the camera's position.
  const glm::vec2 xy = orthographic ? ndc * h : ndc * h * viewport.z;
  const glm::mat4 pose = glm::inverse(WorldToCameraMatrix());
  return glm::vec3(pose * glm::vec4(xy, viewport.z, 1.f));
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  return ViewportToWorldPoint({screen.x / static_cast<float>(Screen::Width()),
                               screen.y / static_cast<float>(Screen::Height()), screen.z});
}

void Camera::OnEnable() {
  Prune();
  EnabledCameras().emplace_back(this);
}

void Camera::OnDisable() {
  auto& list = EnabledCameras();
  // Dead references are removed in the same pass.
  list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<Camera>& c) { return !c || c.Get() == this; }),
             list.end());
}

void RegisterRenderTypes() {
  static bool done = false;
  if (done) return;
  // Later calls return early, so the types are registered once.
  done = true;
  RegisterMeshTypes();
  ComponentRegistry::Instance()
      .Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth);
}

}  // namespace engine::render
