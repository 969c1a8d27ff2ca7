#pragma once
// What the 3D scene draws: renderers with a material, the primitive mesh renderer, the
// directional light and the scene-wide lighting and fog. The front end's renderer reads these
// (and the camera); game code sets materials and colours on them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <glm/glm.hpp>
#include "engine/core/Component.h"
#include "engine/core/Material.h"

namespace engine {

// Anything drawn with a material. Without a material it draws in plain white.
class Renderer : public Component {
 public:
  const char* TypeName() const override { return "Renderer"; }
  // The material as assigned; shared with every renderer given the same one.
  const std::shared_ptr<Material>& SharedMaterial() const { return material_; }
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own material: the first call copies the shared one, so changes made
  // through it reach this renderer only.
  Material& OwnMaterial();
  // Colour to draw with (white without a material).
  glm::vec4 DrawColor() const { return material_ ? material_->Color() : glm::vec4(1.f); }
  // Authored fields: an authored colour wins over the authored material's, in any field order.
  void AuthorMaterial(std::shared_ptr<Material> material);
  void AuthorColor(const glm::vec4& color);

 private:
  std::shared_ptr<Material> material_;
  bool own_ = false;
  std::optional<glm::vec4> authoredColor_;
};

}  // namespace engine

namespace engine::render {

enum class MeshKind { Cube = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Quad = 4, Plane = 5 };

// Name as authored ("Cube") and back; none for an unknown name.
std::string_view MeshKindName(MeshKind kind);
std::optional<MeshKind> MeshKindFromName(std::string_view name);

// A primitive mesh of unit size centred on the node (cube 1×1×1, sphere diameter 1, capsule and
// cylinder 1 wide and 2 tall along y, quad 1×1 facing -z, plane 10×10 facing +y), scaled by the
// node's transform.
class MeshRenderer : public Renderer {
 public:
  const char* TypeName() const override { return "MeshRenderer"; }
  void OnEnable() override;
  void OnDisable() override;
  // Visible mesh renderers, in the order they were enabled.
  static std::vector<MeshRenderer*> All();
  MeshKind mesh = MeshKind::Cube;
};

// A directional light along the node's +z. The renderer uses the first enabled one.
class Light : public Component {
 public:
  const char* TypeName() const override { return "Light"; }
  void OnEnable() override;
  void OnDisable() override;
  // The first enabled light on an active node; nullptr when there is none.
  static Light* Main();
  glm::vec3 Direction() const;
  glm::vec4 color{1.f, 0.96f, 0.9f, 1.f};
  float intensity = 1.f;
};

// Scene-wide lighting and fog (linear, by distance from the camera).
struct RenderSettings {
  static inline glm::vec4 ambientLight{0.45f, 0.45f, 0.5f, 1.f};
  static inline bool fog = false;
  static inline glm::vec4 fogColor{0.5f, 0.5f, 0.5f, 1.f};
  static inline float fogStartDistance = 0.f;
  static inline float fogEndDistance = 300.f;
  // Back to the values above (tests, scene reloads).
  static void Reset();
};

// Authors RenderSettings in a scene: applies its fields whenever it is enabled.
class Environment : public Component {
 public:
  const char* TypeName() const override { return "Environment"; }
  void OnEnable() override;
  glm::vec4 ambientLight{0.45f, 0.45f, 0.5f, 1.f};
  bool fog = false;
  glm::vec4 fogColor{0.5f, 0.5f, 0.5f, 1.f};
  float fogStartDistance = 0.f;
  float fogEndDistance = 300.f;
};

// Registers MeshRenderer (fields: enabled, mesh (a name or number), material (a resource path),
// color (gives the renderer its own material of that colour)), Light (color, intensity) and
// Environment (ambientLight, fog, fogColor, fogStartDistance, fogEndDistance). Called by
// RegisterRenderTypes.
void RegisterMeshTypes();

}  // namespace engine::render
