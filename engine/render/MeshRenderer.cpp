/*
 * Tracks which mesh renderers and lights are enabled, gives renderers their materials and colours,
 * and reads these components from JSON. Enabling or disabling one updates a list for its type held
 * in the engine state, and All and Main read that list back in enabling order. An Environment
 * instead copies its fields into the shared RenderSettings. Registration ties JSON field names to
 * members or setters, and the codecs at the end turn JSON values into materials and mesh kinds,
 * throwing LoadError on bad input.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/core/EngineState.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Resources.h"

namespace engine::render {

namespace {

// Indexed by the value of MeshKind, so the order must match the enum. The names must stay lower
// case, since MeshKindFromName folds only its input.
constexpr std::array<const char*, 6> kMeshNames = {"cube", "capsule", "cylinder", "sphere", "quad", "plane"};

// Enabled renderers (and lights) in the order they were enabled. Enabling and disabling stay
// cheap with hundreds of them, as track segments are built and dropped: a disable looks for
// the plain address and leaves a gap (ptrs null, ref empty); gaps, and entries whose object
// went without a disable, are swept out once they could be as many as the rest.
template <class T>
struct EnabledList {
  // Parallel to refs: the same index means the same object. The address serves for comparing, the
  // ref tells whether the object still lives.
  std::vector<T*> ptrs;
  std::vector<Ref<T>> refs;
  std::size_t gaps = 0;
  std::size_t sweepAt = 64;  // the size at which an add sweeps first

  static EnabledList& Get() { return EngineState::Part<EnabledList>(); }
  // Packs the live entries to the front in place, keeping their order: live, gap, live becomes two
  // entries.
  void Sweep() {
    std::size_t to = 0;
    for (std::size_t i = 0; i < refs.size(); ++i) {
      if (!refs[i]) continue;
      ptrs[to] = ptrs[i];
      refs[to] = std::move(refs[i]);
      ++to;
    }
    ptrs.resize(to);
    refs.resize(to);
    gaps = 0;
  }
};

template <class T>
void Add(T* c) {
  auto& list = EnabledList<T>::Get();
  if (list.refs.size() >= list.sweepAt) {
    list.Sweep();
    // With 40 survivors of 64 the next sweep waits for 80 entries, so its cost is spread over many
    // adds.
    list.sweepAt = std::max<std::size_t>(64, 2 * list.refs.size());
  }
  list.ptrs.push_back(c);
  list.refs.emplace_back(c);
}

template <class T>
void Remove(T* c) {
  auto& list = EnabledList<T>::Get();
  for (std::size_t i = 0; i < list.ptrs.size(); ++i) {
    // The address alone is not enough: an object that died without a disable may have left the
    // same address in an earlier entry.
    if (list.ptrs[i] == c && list.refs[i]) {
      list.ptrs[i] = nullptr;
      list.refs[i].Reset();
      // With five entries the third gap triggers the sweep (6 > 5), the second does not (4 > 5).
      if (2 * ++list.gaps > list.ptrs.size()) list.Sweep();
      return;
    }
  }
}

}  // namespace

const char* MeshKindName(MeshKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  // A negative value casts to a huge index and so also gets the empty name.
  return i < kMeshNames.size() ? kMeshNames[i] : "";
}

bool MeshKindFromName(std::string_view name, MeshKind& out) {
  const auto sameLetters = [name](std::string_view known) {
    if (name.size() != known.size()) return false;
    for (std::size_t k = 0; k < name.size(); ++k) {
      const char c = name[k];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != known[k]) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < kMeshNames.size(); ++i) {
    if (sameLetters(kMeshNames[i])) {
      out = static_cast<MeshKind>(i);
      return true;
    }
  }
  return false;
}

void Renderer::AuthorColor(const glm::vec4& color) {
  authoredColor_ = color;
  // Copies first, because the material may be shared and painting it in place would recolour other
  // renderers.
  material = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
  material->SetColor(color);
}

void Renderer::AuthorMaterial(std::shared_ptr<Material> m) {
  material = std::move(m);
  // Reapplies a colour that was read before the material, again on a copy.
  if (authoredColor_) AuthorColor(*authoredColor_);
}

void MeshRenderer::OnEnable() { Add(this); }
void MeshRenderer::OnDisable() { Remove(this); }

std::vector<MeshRenderer*> MeshRenderer::All() {
  auto& list = EnabledList<MeshRenderer>::Get();
  // Needed before the loop, which dereferences each pointer: gaps are null and dead objects'
  // addresses dangle.
  list.Sweep();
  std::vector<MeshRenderer*> out;
  out.reserve(list.ptrs.size());
  for (MeshRenderer* r : list.ptrs) {
    if (r->IsActiveAndEnabled() && !r->GetNode().IsDestroying()) out.push_back(r);
  }
  return out;
}

void Light::OnEnable() { Add(this); }
void Light::OnDisable() { Remove(this); }

Light* Light::Main() {
  const auto& list = EnabledList<Light>::Get();
  for (std::size_t i = 0; i < list.refs.size(); ++i) {
    // Nothing is swept here, so the ref must be tested before the pointer is used.
    if (list.refs[i] && list.ptrs[i]->IsActiveAndEnabled()) return list.ptrs[i];
  }
  return nullptr;
}

glm::vec3 Light::Direction() const { return GetNode().Forward(); }

RenderSettings& RenderSettings::Current() { return EngineState::Part<RenderSettings>(); }

void Environment::OnEnable() {
  // Copied once: later edits to the fields have no effect until the next enable, and the last
  // Environment enabled wins.
  RenderSettings& settings = RenderSettings::Current();
  settings.fog = fog;
  settings.fogColor = fogColor;
  settings.fogStart = fogStart;
  settings.fogEnd = fogEnd;
  settings.ambientLight = ambientLight;
}

void RegisterMeshTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& registry = ComponentRegistry::Instance();
  registry.Register<Renderer>("Renderer")
      .Setter<std::shared_ptr<Material>>("material", [](Renderer& r, const std::shared_ptr<Material>& m) { r.AuthorMaterial(m); })
      .Setter<glm::vec4>("color", [](Renderer& r, const glm::vec4& c) { r.AuthorColor(c); });
  registry.Register<MeshRenderer>("MeshRenderer").Base("Renderer").Field("mesh", &MeshRenderer::mesh);
  registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer").Base("MeshRenderer");
  registry.Register<Light>("Light").Field("color", &Light::color).Field("intensity", &Light::intensity);
  registry.Register<Environment>("Environment")
      .Field("fog", &Environment::fog)
      .Field("fogColor", &Environment::fogColor)
      .Field("fogStart", &Environment::fogStart)
      .Field("fogEnd", &Environment::fogEnd)
      .Field("ambientLight", &Environment::ambientLight);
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
  const std::string& path = j.get_ref<const std::string&>();
  auto m = Resources::Load<Material>(path);
  if (!m) throw LoadError(r.Where(f) + ": no material \"" + path + "\"");
  out = std::move(m);
}

void FieldCodec<render::MeshKind, void>::Read(const nlohmann::json& j, render::MeshKind& out, RefResolver& r,
                                             const std::string& f) {
  // The type test comes first because get_ref would throw its own error on a non-string.
  if (!j.is_string() || !render::MeshKindFromName(j.get_ref<const std::string&>(), out))
    throw LoadError(r.Where(f) + ": expected one of cube, capsule, cylinder, sphere, quad, plane");
}

}  // namespace engine
