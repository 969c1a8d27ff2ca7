#pragma once
// Draws the 3D scene from the scene graph: every visible mesh renderer, lit by the main
// directional light and the ambient light, with the camera's background colour and linear fog.
// Renderers of one mesh kind are drawn together in one instanced call (their material colours
// travel per instance), so a level costs a handful of draw calls. Needs a current GL context.
#include <array>
#include <string>
#include <vector>
#include <glm/glm.hpp>
#include "app/desktop/Gl.h"
#include "engine/render/MeshRenderer.h"

namespace engine::render {
class Camera;
}

namespace stepfight::desktop {

class SceneRenderer {
 public:
  // Throws std::runtime_error when the shaders do not build.
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Clears to the lowest camera's background and draws the scene through every camera, into
  // the bound framebuffer's area of `width`×`height` pixels at `origin` (the clear stays inside
  // it). `viewOffset` moves the cameras (a shake). Returns the draw calls made.
  int Draw(int width, int height, const glm::vec3& viewOffset = glm::vec3(0.f), glm::ivec2 origin = glm::ivec2(0));

 private:
  struct Instance {
    glm::mat4 model;
    glm::vec4 color;
  };
  struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
  };
  int DrawCamera(const engine::render::Camera& camera, const glm::vec3& viewOffset);
  int DrawBatch(engine::render::MeshKind kind, const std::vector<Instance>& instances, std::size_t& offset);

  GLuint program_ = 0;
  GLint uViewProj_ = -1, uCameraPos_ = -1, uLightDir_ = -1, uLightColor_ = -1, uAmbient_ = -1, uFog_ = -1,
        uFogColor_ = -1, uFogRange_ = -1;
  GLuint instanceVbo_ = 0;
  std::size_t instanceCapacity_ = 0;
  static constexpr std::size_t kKinds = 6;
  std::array<Mesh, kKinds> meshes_{};
  // Per frame: instances by mesh kind, opaque then see-through.
  std::array<std::vector<Instance>, kKinds> opaque_, clear_;
};

}  // namespace stepfight::desktop
