#pragma once
// What the front end draws of a 3D node: a primitive mesh with a material (its colour), and the
// scene-wide fog switch. A skinned renderer is a mesh bent by a figure's animation; the game
// treats the two kinds differently when it recolours a scene.
//
// Prefab form: {"type": "MeshRenderer", "mesh": "cube", "material": "Materials/m_0"}
//              {"type": "SkinnedMeshRenderer", "mesh": "capsule", "material": "Materials/c_0"}
// A material path that does not load is a load error naming the field.
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Material.h"

namespace engine::render {

enum class MeshKind { Cube = 0, Capsule = 1, Cylinder = 2, Sphere = 3, Quad = 4 };

// "cube", "capsule", "cylinder", "sphere", "quad"; none for any other name.
const char* MeshKindName(MeshKind kind);
bool MeshKindFromName(std::string_view name, MeshKind& out);

class Renderer : public Component {
 public:
  const char* TypeName() const override { return "Renderer"; }
  virtual bool IsSkinned() const { return false; }

  // The material drawn with; shared with every renderer that loaded the same path.
  const std::shared_ptr<Material>& GetMaterial() const { return material; }
  void SetMaterial(std::shared_ptr<Material> m) { material = std::move(m); }

  std::shared_ptr<Material> material;
};

class MeshRenderer : public Renderer {
 public:
  const char* TypeName() const override { return "MeshRenderer"; }
  MeshKind mesh = MeshKind::Cube;
};

class SkinnedMeshRenderer : public MeshRenderer {
 public:
  const char* TypeName() const override { return "SkinnedMeshRenderer"; }
  bool IsSkinned() const override { return true; }
};

// Scene-wide drawing settings the game switches.
struct RenderSettings {
  static inline bool fog = true;
  static inline glm::vec4 fogColor{0.41f, 0.49f, 1.f, 1.f};
  static inline float fogStart = 15.f;
  static inline float fogEnd = 45.f;
  static void Reset() { fog = true; }
};

// Registers Renderer, MeshRenderer and SkinnedMeshRenderer (fields: mesh, material). Idempotent;
// RegisterRenderTypes calls it.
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
