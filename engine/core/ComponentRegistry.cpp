/*
 * Reads the JSON fields that need more than a plain conversion, colours and node references, and
 * looks up registered component types in one process-wide map. A malformed value throws LoadError
 * naming its place.
 */
#include "engine/core/ComponentRegistry.h"

namespace engine {

namespace {
float HexByte(const std::string& s, std::size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.f; }
}  // namespace

void FieldCodec<glm::vec4>::Read(const nlohmann::json& j, glm::vec4& out, RefResolver& r, const std::string& f) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    // All digits are checked before HexByte, since std::stoi stops at a bad one: "1G" would read
    // as 1.
    bool hex = (s.size() == 6 || s.size() == 8) && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!hex) throw LoadError(r.Where(f) + ": expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    // "#FF8000" gives 1, 128/255 (about 0.5), 0 and alpha 1.
    out = {HexByte(s, 0), HexByte(s, 2), HexByte(s, 4), s.size() == 8 ? HexByte(s, 6) : 1.f};
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw LoadError(r.Where(f) + ": expected [r, g, b] or [r, g, b, a]");
  out = {detail::Num(j[0]), detail::Num(j[1]), detail::Num(j[2]), j.size() == 4 ? detail::Num(j[3]) : 1.f};
}

void FieldCodec<Ref<Node>>::Read(const nlohmann::json& j, Ref<Node>& out, RefResolver& r, const std::string& f) {
  if (j.is_null()) {
    out.Reset();
    return;
  }
  const nlohmann::json* ref = detail::Member(j, "ref");
  if (!ref || !ref->is_string()) throw LoadError(r.Where(f) + ": expected {\"ref\": path}");
  const std::string& path = ref->get_ref<const std::string&>();
  // Looked up and assigned at once, whereas a component reference defers its assignment.
  Node* node = r.ResolveNode(path);
  if (!node) throw LoadError(r.Where(f) + ": no node at \"" + path + "\"");
  out = Ref<Node>(node);
}

const ComponentType::Setter* ComponentType::FindField(const std::string& field) const {
  // Goes from the type up through its bases, so a field registered on the derived type hides one
  // of the same name below it.
  for (const ComponentType* t = this; t; t = t->base) {
    auto it = t->fields.find(field);
    if (it != t->fields.end()) return &it->second;
  }
  return nullptr;
}

const ComponentType* detail::ComponentTypeNamed(const std::string& typeName) {
  return ComponentRegistry::Instance().Find(typeName);
}

Component* detail::ComponentOfType(const Node& node, const ComponentType& type) {
  for (auto& c : node.Components()) {
    if (type.is(*c)) return c.get();
  }
  return nullptr;
}

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
  auto it = types_.find(name);
  // Entries of a std::map keep their address as others are added, which the base pointers between
  // types rely on.
  return it == types_.end() ? nullptr : &it->second;
}

}  // namespace engine
