/*
 * Builds one GL program and one vertex array per mesh kind up front, then turns the scene's mesh
 * renderers into instanced draws each frame. Draw sorts the cameras, clears the target area,
 * gathers instances into opaque and see-through lists by kind, and uploads them into a single
 * shared buffer. DrawCamera sets the camera uniforms and walks the lists, and DrawBatch points the
 * instance attributes at its slice of the buffer. Upload and drawing must go through the lists in
 * the same order, because a slice is found only by a running instance count.
 */
#include "app/desktop/SceneRenderer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/Meshes.h"
#include "app/desktop/Pose.h"
#include "engine/anim/Animator.h"
#include "engine/core/Node.h"
#include "engine/render/Camera.h"

namespace stepfight::desktop {

namespace {

// A mat4 attribute takes four consecutive locations, one per column, so aModel fills 2 to 5 and
// aColor has to start at 6. The constructor and DrawBatch use these numbers directly and must
// change together with them.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(aModel) * aNormal;
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)";

// Fog keeps the share f of the lit colour, falling from 1 at the start distance to 0 at the end
// distance. With a range of 10 to 50, a fragment 20 away gets (50 - 20) / 40 = 0.75, so three
// quarters of its own colour remain. The lower bound on span avoids dividing by zero when start
// and end are equal. Alpha passes through unfogged for the blending.
const char* kFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;     // direction the light travels
uniform vec3 uLightColor;   // colour x intensity
uniform vec3 uAmbient;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;     // start, end
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vec3 c = vColor.rgb * (uAmbient + uLightColor * diffuse);
  if (uFog != 0) {
    float d = length(vWorld - uCameraPos);
    float span = max(uFogRange.y - uFogRange.x, 1e-4);
    float f = clamp((uFogRange.y - d) / span, 0.0, 1.0);
    c = mix(uFogColor, c, f);
  }
  fragColor = vec4(c, vColor.a);
}
)";

}  // namespace

SceneRenderer::SceneRenderer() {
  std::string error;
  program_ = LinkProgram(kVertex, kFragment, &error);
  // Throwing here comes before any buffer or vertex array exists, which matters because the
  // destructor does not run for an object whose constructor throws.
  if (!program_) throw std::runtime_error("scene shader: " + error);
  uViewProj_ = glGetUniformLocation(program_, "uViewProj");
  uCameraPos_ = glGetUniformLocation(program_, "uCameraPos");
  uLightDir_ = glGetUniformLocation(program_, "uLightDir");
  uLightColor_ = glGetUniformLocation(program_, "uLightColor");
  uAmbient_ = glGetUniformLocation(program_, "uAmbient");
  uFog_ = glGetUniformLocation(program_, "uFog");
  uFogColor_ = glGetUniformLocation(program_, "uFogColor");
  uFogRange_ = glGetUniformLocation(program_, "uFogRange");
  glGenBuffers(1, &instanceVbo_);
  for (std::size_t k = 0; k < kKinds; ++k) {
    // The loop index is cast to the mesh kind, so the kinds must be numbered from 0 to kKinds - 1;
    // Draw skips renderers whose value lies beyond that.
    MeshData data = BuildMesh(static_cast<engine::render::MeshKind>(k));
    Mesh& m = meshes_[k];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    // The index buffer binding is stored in the bound vertex array, so this must happen while
    // m.vao is bound; DrawBatch then gets the indices just by binding the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Locations 2 to 6 are enabled here and advance once per instance instead of once per vertex.
    // Their pointers are left to DrawBatch, since the place of a batch in the instance buffer
    // changes from frame to frame.
    for (GLuint i = 0; i < 5; ++i) {
      glEnableVertexAttribArray(2 + i);
      glVertexAttribDivisor(2 + i, 1);
    }
  }
  glBindVertexArray(0);
}

SceneRenderer::~SceneRenderer() {
  for (Mesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteProgram(program_);
}

int SceneRenderer::Draw(int width, int height, const glm::vec3& viewOffset, glm::ivec2 origin) {
  std::vector<engine::render::Camera*> cameras = engine::render::Camera::AllCameras();
  // The lowest depth comes first and supplies the background; the stable sort keeps cameras of
  // equal depth in the order they were listed.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const engine::render::Camera* a, const engine::render::Camera* b) { return a->depth < b->depth; });
  glViewport(origin.x, origin.y, width, height);
  glScissor(origin.x, origin.y, width, height);
  // glClear ignores the viewport and is limited only by the scissor box, so without this test it
  // would wipe the whole framebuffer and not just the requested area.
  glEnable(GL_SCISSOR_TEST);
  glm::vec4 background = cameras.empty() ? glm::vec4(0, 0, 0, 1) : cameras.front()->backgroundColor;
  glClearColor(background.r, background.g, background.b, 1.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  if (cameras.empty()) return 0;

  // Gather the renderers once for all cameras.
  for (auto& v : opaque_) v.clear();
  // Clearing a vector keeps its capacity, so the lists stop allocating once they have grown to the
  // size of the scene.
  for (auto& v : clear_) v.clear();
  // Figures with an animator are drawn in the pose of their current state.
  std::map<const engine::Animator*, PoseAngles> poses;
  // Each renderer ends up in one list, chosen by kind and by alpha. The pose is worked out once
  // per animator and kept in the map, so the parts of one figure share it, while the matrix is
  // computed for each part.
  for (engine::render::MeshRenderer* r : engine::render::MeshRenderer::All()) {
    const auto k = static_cast<std::size_t>(r->mesh);
    if (k >= kKinds) continue;
    Instance in{r->GetNode().WorldMatrix(), r->DrawColor()};
    if (const engine::Animator* animator = PosingAnimator(r->GetNode())) {
      auto it = poses.find(animator);
      if (it == poses.end()) it = poses.emplace(animator, CurrentPose(*animator)).first;
      in.model = PosedMatrix(r->GetNode(), animator->GetNode(), it->second);
    }
    (in.color.a < 0.999f ? clear_ : opaque_)[k].push_back(in);
  }
  std::size_t total = 0;
  for (std::size_t k = 0; k < kKinds; ++k) total += opaque_[k].size() + clear_[k].size();
  // One upload per frame: opaque batches then see-through ones, in kind order.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Capacity counts instances, not bytes, and grows to twice the need with a floor of 256: 100
  // instances give 256, 300 give 600. It never shrinks.
  if (total > instanceCapacity_) {
    instanceCapacity_ = std::max<std::size_t>(total * 2, 256);
  }
  // Passing no data gives the buffer fresh storage each frame, so the driver need not wait for
  // draws still reading the previous contents. The old contents are gone afterwards, which is why
  // every non-empty list is uploaded again below.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
  std::size_t at = 0;
  for (auto* list : {&opaque_, &clear_}) {
    for (std::size_t k = 0; k < kKinds; ++k) {
      const auto& v = (*list)[k];
      if (v.empty()) continue;
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(Instance)),
                      static_cast<GLsizeiptr>(v.size() * sizeof(Instance)), v.data());
      at += v.size();
    }
  }

  glUseProgram(program_);
  const engine::render::Light* light = engine::render::Light::Main();
  // Without a main light the direction is only a valid unit vector for the shader; the light
  // colour is then zero, so ambient light alone remains.
  const glm::vec3 dir = light ? light->Direction() : glm::normalize(glm::vec3(0.3f, -1.f, 0.5f));
  const glm::vec3 lightColor = light ? glm::vec3(light->color) * light->intensity : glm::vec3(0.f);
  glUniform3fv(uLightDir_, 1, &dir.x);
  glUniform3fv(uLightColor_, 1, &lightColor.x);
  const auto& rs = engine::render::RenderSettings::Current().ambientLight;
  glUniform3f(uAmbient_, rs.r, rs.g, rs.b);
  glUniform1i(uFog_, engine::render::RenderSettings::Current().fog ? 1 : 0);
  const auto& fc = engine::render::RenderSettings::Current().fogColor;
  glUniform3f(uFogColor_, fc.r, fc.g, fc.b);
  glUniform2f(uFogRange_, engine::render::RenderSettings::Current().fogStart, engine::render::RenderSettings::Current().fogEnd);

  int calls = 0;
  bool first = true;
  for (const engine::render::Camera* cam : cameras) {
    // Later cameras draw over the picture so far: colour stays, but depth is reset so that the
    // earlier camera's geometry cannot hide theirs.
    if (!first) glClear(GL_DEPTH_BUFFER_BIT);
    first = false;
    calls += DrawCamera(*cam, viewOffset);
  }
  glBindVertexArray(0);
  return calls;
}

// Draws the uploaded instances through one camera and returns the number of draw calls, at most
// two per mesh kind. The program must be in use and the light and fog uniforms set, which Draw
// does before its camera loop.
int SceneRenderer::DrawCamera(const engine::render::Camera& camera, const glm::vec3& viewOffset) {
  // The GL clip space is right-handed in x/y/depth the same way as the camera's projection
  // (depth -1 near, 1 far), so the camera's matrices are used as they are.
  glm::mat4 view = camera.WorldToCameraMatrix();
  // Multiplying on the left applies the offset in the camera's own axes, after the world has been
  // turned into view space. The eye position below rotates the same offset into world space, as
  // fog distance is measured there.
  view = glm::translate(glm::mat4(1.f), -viewOffset) * view;
  const glm::mat4 viewProj = camera.ProjectionMatrix() * view;
  const glm::vec3 eye = camera.GetNode().Position() + camera.GetNode().Rotation() * viewOffset;
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3fv(uCameraPos_, 1, &eye.x);

  int calls = 0;
  // Starts at 0 for each camera because all of them read the same upload; DrawBatch moves it past
  // each batch, through the opaque lists and on into the see-through ones.
  std::size_t offset = 0;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  for (std::size_t k = 0; k < kKinds; ++k) calls += DrawBatch(static_cast<engine::render::MeshKind>(k), opaque_[k], offset);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // See-through instances are still tested against opaque depth but write none, otherwise a near
  // one drawn first would hide those behind it.
  glDepthMask(GL_FALSE);
  for (std::size_t k = 0; k < kKinds; ++k) calls += DrawBatch(static_cast<engine::render::MeshKind>(k), clear_[k], offset);
  // glClear obeys the depth mask, so writes must be on again before Draw clears depth for the next
  // camera or the next frame.
  glDepthMask(GL_TRUE);
  return calls;
}

int SceneRenderer::DrawBatch(engine::render::MeshKind kind, const std::vector<Instance>& instances, std::size_t& offset) {
  if (instances.empty()) return 0;
  const Mesh& m = meshes_[static_cast<std::size_t>(kind)];
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Byte position of the batch's first instance. An Instance is 80 bytes, so with offset 3 the
  // matrix columns start at 240, 256, 272 and 288 and the colour at 304.
  const std::size_t base = offset * sizeof(Instance);
  for (GLuint i = 0; i < 4; ++i) {
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + i * sizeof(glm::vec4)));
  }
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                        reinterpret_cast<void*>(base + offsetof(Instance, color)));
  glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(instances.size()));
  // An empty batch returns earlier without moving the offset, which matches the upload, where
  // empty lists take no space.
  offset += instances.size();
  return 1;
}

}  // namespace stepfight::desktop
