#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <array>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Resources.h"

namespace engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  own_ = false;
}

Material& Renderer::OwnMaterial() {
  if (!own_) {
    material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
    own_ = true;
  }
  return *material_;
}

void Renderer::AuthorMaterial(std::shared_ptr<Material> material) {
  SetSharedMaterial(std::move(material));
  if (authoredColor_) OwnMaterial().SetColor(*authoredColor_);
}

void Renderer::AuthorColor(const glm::vec4& color) {
  authoredColor_ = color;
  OwnMaterial().SetColor(color);
}

}  // namespace engine

namespace engine::render {

namespace {

constexpr std::array<std::string_view, 6> kMeshNames = {"Cube", "Sphere", "Capsule", "Cylinder", "Quad", "Plane"};

template <class T>
std::vector<Ref<T>>& EnabledList() {
  static std::vector<Ref<T>> list;
  return list;
}

template <class T>
void Add(T* c) {
  auto& list = EnabledList<T>();
  list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<T>& r) { return !r; }), list.end());
  list.emplace_back(c);
}

template <class T>
void Remove(T* c) {
  auto& list = EnabledList<T>();
  list.erase(std::remove_if(list.begin(), list.end(), [c](const Ref<T>& r) { return !r || r.Get() == c; }),
             list.end());
}

}  // namespace

std::string_view MeshKindName(MeshKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kMeshNames.size() ? kMeshNames[i] : std::string_view{};
}

std::optional<MeshKind> MeshKindFromName(std::string_view name) {
  for (std::size_t i = 0; i < kMeshNames.size(); ++i) {
    if (kMeshNames[i] == name) return static_cast<MeshKind>(i);
  }
  return std::nullopt;
}

void MeshRenderer::OnEnable() { Add(this); }
void MeshRenderer::OnDisable() { Remove(this); }

std::vector<MeshRenderer*> MeshRenderer::All() {
  std::vector<MeshRenderer*> out;
  auto& list = EnabledList<MeshRenderer>();
  out.reserve(list.size());
  bool stale = false;
  for (const Ref<MeshRenderer>& r : list) {
    if (!r) {
      stale = true;
      continue;
    }
    if (r->IsActiveAndEnabled() && !r->GetNode().IsDestroying()) out.push_back(r.Get());
  }
  if (stale) list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<MeshRenderer>& r) { return !r; }), list.end());
  return out;
}

void Light::OnEnable() { Add(this); }
void Light::OnDisable() { Remove(this); }

Light* Light::Main() {
  for (const Ref<Light>& l : EnabledList<Light>()) {
    if (l && l->IsActiveAndEnabled()) return l.Get();
  }
  return nullptr;
}

glm::vec3 Light::Direction() const { return GetNode().Forward(); }

void RenderSettings::Reset() {
  ambientLight = {0.45f, 0.45f, 0.5f, 1.f};
  fog = false;
  fogColor = {0.5f, 0.5f, 0.5f, 1.f};
  fogStartDistance = 0.f;
  fogEndDistance = 300.f;
}

void Environment::OnEnable() {
  RenderSettings::ambientLight = ambientLight;
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogStartDistance = fogStartDistance;
  RenderSettings::fogEndDistance = fogEndDistance;
}

}  // namespace engine::render

namespace engine {

// A mesh kind as authored: by name ("Sphere") or number.
template <>
struct FieldCodec<render::MeshKind> {
  static void Read(const nlohmann::json& j, render::MeshKind& out, RefResolver& r, const std::string& f) {
    std::optional<render::MeshKind> kind;
    if (j.is_string()) kind = render::MeshKindFromName(j.get<std::string>());
    if (j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() <= static_cast<int>(render::MeshKind::Plane))
      kind = static_cast<render::MeshKind>(j.get<int>());
    if (!kind) throw LoadError(r.Where(f) + ": expected Cube, Sphere, Capsule, Cylinder, Quad or Plane, got " + j.dump());
    out = *kind;
  }
};

}  // namespace engine

namespace engine::render {

void RegisterMeshTypes() {
  auto& reg = ComponentRegistry::Instance();
  reg.Register<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Setter<std::string>("material",
                           [](MeshRenderer& r, const std::string& path) {
                             if (path.empty()) {
                               r.AuthorMaterial(nullptr);
                               return;
                             }
                             std::shared_ptr<Material> m = Resources::Load<Material>(path);
                             if (!m) {
                               const std::string& why = Resources::LastError();
                               log::Warning("MeshRenderer: no material at \"" + path + "\"" +
                                            (why.empty() ? "" : " (" + why + ")") + "; drawing in white");
                             }
                             r.AuthorMaterial(std::move(m));
                           })
      .Setter<glm::vec4>("color", [](MeshRenderer& r, const glm::vec4& c) { r.AuthorColor(c); });
  reg.Register<Light>("Light").Field("color", &Light::color).Field("intensity", &Light::intensity);
  reg.Register<Environment>("Environment")
      .Field("ambientLight", &Environment::ambientLight)
      .Field("fog", &Environment::fog)
      .Field("fogColor", &Environment::fogColor)
      .Field("fogStartDistance", &Environment::fogStartDistance)
      .Field("fogEndDistance", &Environment::fogEndDistance);
}

}  // namespace engine::render
