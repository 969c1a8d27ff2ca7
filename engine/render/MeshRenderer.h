#pragma once
// What the front end draws of a 3D node: a primitive mesh with a material (its colour), the
// directional light, and the scene-wide ambient light and fog. A skinned renderer is a mesh bent
// by a figure's animation; the game treats the two kinds differently when it recolours a scene.
//
// Prefab form: {"type": "MeshRenderer", "mesh": "cube", "material": "Materials/m_0"}
//              {"type": "SkinnedMeshRenderer", "mesh": "capsule", "material": "Materials/c_0"}
//              {"type": "MeshRenderer", "mesh": "sphere", "color": [1, 0, 0]}  (an own material)
// A material path that does not load is a load error naming the field.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Material.h"

namespace engine::render {

// Unit primitives centred on the node, scaled by its transform: cube 1×1×1, capsule and
// cylinder 1 wide and 2 tall along y, sphere 1 across, quad 1×1 facing -z, plane 10×10 facing +y.
enum class MeshKind { Cube = 0, Capsule = 1, Cylinder = 2, Sphere = 3, Quad = 4, Plane = 5 };

// "cube", "capsule", "cylinder", "sphere", "quad", "plane"; "" for any other value.
const char* MeshKindName(MeshKind kind);
// Reads those names in any letter case; false for any other name.
[[nodiscard]] bool MeshKindFromName(std::string_view name, MeshKind& out);

class Renderer : public Component {
 public:
  const char* TypeName() const override { return "Renderer"; }
  virtual bool IsSkinned() const { return false; }

  // The material drawn with; shared with every renderer that loaded the same path.
  const std::shared_ptr<Material>& GetMaterial() const { return material; }
  void SetMaterial(std::shared_ptr<Material> m) { material = std::move(m); }
  // Colour to draw with (white without a material).
  glm::vec4 DrawColor() const { return material ? material->Color() : glm::vec4(1.f); }

  // Authored "color": the renderer gets an own copy of its material in that colour (whatever
  // the order of the "material" and "color" fields).
  void AuthorColor(const glm::vec4& color);
  void AuthorMaterial(std::shared_ptr<Material> m);

  std::shared_ptr<Material> material;

 private:
  std::optional<glm::vec4> authoredColor_;
};

class MeshRenderer : public Renderer {
 public:
  const char* TypeName() const override { return "MeshRenderer"; }
  void OnEnable() override;
  void OnDisable() override;
  // Enabled mesh renderers on active nodes, in the order they were enabled.
  static std::vector<MeshRenderer*> All();
  MeshKind mesh = MeshKind::Cube;
};

class SkinnedMeshRenderer : public MeshRenderer {
 public:
  const char* TypeName() const override { return "SkinnedMeshRenderer"; }
  bool IsSkinned() const override { return true; }
};

// A directional light shining along its node's +z. The renderer uses the first enabled one.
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

// Scene-wide drawing settings the game switches: linear fog by distance from the camera, and
// the ambient light added to the directional one.
struct RenderSettings {
  bool fog = true;
  glm::vec4 fogColor{0.41f, 0.49f, 1.f, 1.f};
  float fogStart = 15.f;
  float fogEnd = 45.f;
  glm::vec4 ambientLight{0.45f, 0.45f, 0.5f, 1.f};
  // The settings in force (a part of the engine state: the values above after a reset).
  static RenderSettings& Current();
};

// Authors the scene-wide settings in a scene or prefab: applies its fields when enabled.
class Environment : public Component {
 public:
  const char* TypeName() const override { return "Environment"; }
  void OnEnable() override;
  bool fog = true;
  glm::vec4 fogColor{0.41f, 0.49f, 1.f, 1.f};
  float fogStart = 15.f;
  float fogEnd = 45.f;
  glm::vec4 ambientLight{0.45f, 0.45f, 0.5f, 1.f};
};

// Registers Renderer (fields: material, color), MeshRenderer (those and mesh),
// SkinnedMeshRenderer, Light (color, intensity) and Environment (fog, fogColor, fogStart,
// fogEnd, ambientLight). Idempotent; RegisterRenderTypes calls it.
void RegisterMeshTypes();

}  // namespace engine::render

namespace engine {
// Material fields: the asset path (no extension), loaded at once; null for none.
template <>
struct FieldCodec<std::shared_ptr<Material>, void> {
  static void Read(const nlohmann::json& j, std::shared_ptr<Material>& out, RefResolver& r, const std::string& f);
};
// Mesh kinds by name ("cube").
template <>
struct FieldCodec<render::MeshKind, void> {
  static void Read(const nlohmann::json& j, render::MeshKind& out, RefResolver& r, const std::string& f);
};
}  // namespace engine
