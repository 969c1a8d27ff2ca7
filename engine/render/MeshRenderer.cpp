#include "engine/render/MeshRenderer.h"

#include <array>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"

namespace engine::render {

namespace {
constexpr std::array<const char*, 5> kMeshNames = {"cube", "capsule", "cylinder", "sphere", "quad"};
}

const char* MeshKindName(MeshKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kMeshNames.size() ? kMeshNames[i] : "";
}

bool MeshKindFromName(std::string_view name, MeshKind& out) {
  for (std::size_t i = 0; i < kMeshNames.size(); ++i) {
    if (name == kMeshNames[i]) {
      out = static_cast<MeshKind>(i);
      return true;
    }
  }
  return false;
}

void RegisterMeshTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& registry = ComponentRegistry::Instance();
  registry.Register<Renderer>("Renderer").Field("material", &Renderer::material);
  registry.Register<MeshRenderer>("MeshRenderer").Base("Renderer").Field("mesh", &MeshRenderer::mesh);
  registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer").Base("MeshRenderer");
}

}  // namespace engine::render

namespace engine {

void FieldCodec<std::shared_ptr<Material>, void>::Read(const nlohmann::json& j, std::shared_ptr<Material>& out,
                                                      RefResolver& r, const std::string& f) {
  if (j.is_null()) {
    out.reset();
    return;
  }
  if (!j.is_string()) throw LoadError(r.Where(f) + ": expected a material path");
  const std::string path = j.get<std::string>();
  auto m = Resources::Load<Material>(path);
  if (!m) throw LoadError(r.Where(f) + ": no material \"" + path + "\"");
  out = std::move(m);
}

void FieldCodec<render::MeshKind, void>::Read(const nlohmann::json& j, render::MeshKind& out, RefResolver& r,
                                             const std::string& f) {
  if (!j.is_string() || !render::MeshKindFromName(j.get<std::string>(), out))
    throw LoadError(r.Where(f) + ": expected one of cube, capsule, cylinder, sphere, quad");
}

}  // namespace engine
