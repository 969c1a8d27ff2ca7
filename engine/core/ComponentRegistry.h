#pragma once
// Component types known to prefabs: a factory and the authored fields of each type.
// Each module registers its types once at start-up (registration is idempotent).
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace engine {

struct ComponentType;

// A load error: names the file and the field (or node) at fault.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Resolves {"ref": "path", "component": "Type"} values once the whole tree is built.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // The node at `path` relative to the file's root node ("" = the root itself).
  virtual Node* ResolveNode(const std::string& path) = 0;
  // A deferred assignment, run after the tree is complete.
  virtual void Defer(std::function<void()> assign) = 0;
  // "file: field" context for error texts.
  virtual std::string Where(const std::string& field) const = 0;
  // What Where() names besides the field (e.g. the node and component being read), kept by a
  // deferred assignment so that it can name its field should it fail; the text is made then.
  struct Context {
    const void* node = nullptr;
    const void* type = nullptr;
  };
  virtual Context CurrentContext() const { return {}; }
  // Where() as it read in `context`.
  virtual std::string WhereIn(const Context& context, const std::string& field) const {
    (void)context;
    return Where(field);
  }
  // Number of deferred assignments so far (lets a setter wait for the refs it was given).
  virtual std::size_t DeferredCount() const { return 0; }
};

namespace detail {
// The member `key` of a JSON object (null when `j` is no object or lacks it).
inline const nlohmann::json* Member(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}
// Registered-type lookups used by the reference codec: the type named `typeName` (null when
// none is), and the first component on `node` of that type (or a type derived from it).
const ComponentType* ComponentTypeNamed(const std::string& typeName);
Component* ComponentOfType(const Node& node, const ComponentType& type);
}  // namespace detail

// How one field type is read from JSON. Specialise for further types.
template <class T, class Enable = void>
struct FieldCodec {
  static void Read(const nlohmann::json& j, T& out, RefResolver&, const std::string&) { out = j.get<T>(); }
};

namespace detail {
inline float Num(const nlohmann::json& j) { return j.get<float>(); }
}  // namespace detail

template <>
struct FieldCodec<glm::vec2> {
  static void Read(const nlohmann::json& j, glm::vec2& out, RefResolver& r, const std::string& f) {
    if (!j.is_array() || j.size() != 2) throw LoadError(r.Where(f) + ": expected [x, y]");
    out = {detail::Num(j[0]), detail::Num(j[1])};
  }
};
template <>
struct FieldCodec<glm::vec3> {
  static void Read(const nlohmann::json& j, glm::vec3& out, RefResolver& r, const std::string& f) {
    if (!j.is_array() || j.size() != 3) throw LoadError(r.Where(f) + ": expected [x, y, z]");
    out = {detail::Num(j[0]), detail::Num(j[1]), detail::Num(j[2])};
  }
};
// Colours and other 4-vectors: [r, g, b] (alpha 1) or [r, g, b, a], or "#RRGGBB[AA]".
template <>
struct FieldCodec<glm::vec4> {
  static void Read(const nlohmann::json& j, glm::vec4& out, RefResolver& r, const std::string& f);
};

// A node reference: {"ref": "path"}.
template <>
struct FieldCodec<Ref<Node>> {
  static void Read(const nlohmann::json& j, Ref<Node>& out, RefResolver& r, const std::string& f);
};

// A component reference: {"ref": "path", "component": "Type"} (the component part optional).
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static void Read(const nlohmann::json& j, Ref<T>& out, RefResolver& r, const std::string& f) {
    if (j.is_null()) {
      out.Reset();
      return;
    }
    const nlohmann::json* ref = detail::Member(j, "ref");
    if (!ref || !ref->is_string()) throw LoadError(r.Where(f) + ": expected {\"ref\": path, \"component\": type}");
    // The texts stay in the document, which outlives the build and its deferred assignments.
    const std::string* path = &ref->get_ref<const std::string&>();
    const std::string* typeName = nullptr;
    const ComponentType* type = nullptr;
    if (const nlohmann::json* component = detail::Member(j, "component")) {
      if (!component->is_string()) throw LoadError(r.Where(f) + ": \"component\" must be a type name");
      typeName = &component->get_ref<const std::string&>();
      type = detail::ComponentTypeNamed(*typeName);
      if (!type) throw LoadError(r.Where(f) + ": unknown component type \"" + *typeName + "\"");
    }
    Node* node = r.ResolveNode(*path);
    if (!node) throw LoadError(r.Where(f) + ": no node at \"" + *path + "\"");
    r.Defer([&out, node, &r, at = r.CurrentContext(), field = f, path, typeName, type] {
      T* c = nullptr;
      if (!type) {
        c = node->GetComponent<T>();
        if (!c) throw LoadError(r.WhereIn(at, field) + ": node \"" + *path + "\" has no component of the field's type");
      } else {
        Component* any = detail::ComponentOfType(*node, *type);
        if (!any) throw LoadError(r.WhereIn(at, field) + ": node \"" + *path + "\" has no " + *typeName);
        c = dynamic_cast<T*>(any);
        if (!c) throw LoadError(r.WhereIn(at, field) + ": " + *typeName + " does not fit the field's type");
      }
      out = Ref<T>(c);
    });
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const nlohmann::json& j, std::vector<T>& out, RefResolver& r, const std::string& f) {
    if (!j.is_array()) throw LoadError(r.Where(f) + ": expected an array");
    out.clear();
    out.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<T>::Read(j[i], out[i], r, f + "[" + std::to_string(i) + "]");
  }
};

namespace detail {
// True when V is a named enumerator of E (read from the compiler's name of this function).
template <class E, E V>
constexpr bool IsNamedEnumerator() {
  constexpr std::string_view f = __PRETTY_FUNCTION__;
  constexpr auto at = f.find("V = ");
  if (at == std::string_view::npos || at + 4 >= f.size()) return false;
  const char c = f[at + 4];
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
template <class E, int Min, int... I>
constexpr std::array<bool, sizeof...(I)> NamedEnumerators(std::integer_sequence<int, I...>) {
  return {IsNamedEnumerator<E, static_cast<E>(I + Min)>()...};
}
// Whether `value` names an enumerator of E; enumerators from -16 to 127 are recognised.
template <class E>
bool IsEnumerator(long long value) {
  constexpr int kMin = std::is_signed_v<std::underlying_type_t<E>> ? -16 : 0;
  static constexpr auto kNamed = NamedEnumerators<E, kMin>(std::make_integer_sequence<int, 128 - kMin>{});
  return value >= kMin && value < 128 && kNamed[static_cast<std::size_t>(value - kMin)];
}

// A whole number of the JSON value (3 and 3.0, not 2.9), in the range of T.
template <class T>
T WholeNumber(const nlohmann::json& j, RefResolver& r, const std::string& f) {
  long long v = 0;
  if (j.is_number_integer()) {
    if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX))
      throw LoadError(r.Where(f) + ": " + j.dump() + " is out of range");
    v = j.get<long long>();
  } else if (j.is_number_float()) {
    const double d = j.get<double>();
    if (!(d == std::floor(d)) || d < -9.2e18 || d > 9.2e18)
      throw LoadError(r.Where(f) + ": expected a whole number, not " + j.dump());
    v = static_cast<long long>(d);
  } else {
    throw LoadError(r.Where(f) + ": expected a whole number, not " + j.dump());
  }
  using Limits = std::numeric_limits<T>;
  if (v < static_cast<long long>(Limits::min()) ||
      (v > 0 && static_cast<unsigned long long>(v) > static_cast<unsigned long long>(Limits::max())))
    throw LoadError(r.Where(f) + ": " + j.dump() + " is out of range");
  return static_cast<T>(v);
}
}  // namespace detail

// Whole-number fields refuse fractions and values out of the type's range.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const nlohmann::json& j, T& out, RefResolver& r, const std::string& f) {
    out = detail::WholeNumber<T>(j, r, f);
  }
};

// Real-number fields take numbers only (not true/false).
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const nlohmann::json& j, T& out, RefResolver& r, const std::string& f) {
    if (!j.is_number()) throw LoadError(r.Where(f) + ": expected a number, not " + j.dump());
    out = j.get<T>();
  }
};

// Enumeration fields take the number of one of the enumeration's values.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Read(const nlohmann::json& j, T& out, RefResolver& r, const std::string& f) {
    if (!j.is_number_integer()) throw LoadError(r.Where(f) + ": expected an integer");
    const long long v = detail::WholeNumber<long long>(j, r, f);
    if (!detail::IsEnumerator<T>(v)) throw LoadError(r.Where(f) + ": " + j.dump() + " is not one of the field's values");
    out = static_cast<T>(v);
  }
};

namespace detail {
// Field values that cannot hold a reference into the tree being built (numbers, names, vectors,
// asset handles, and lists of them): a setter can read them on the stack and apply them at once.
template <class V>
struct HoldsNoRefs
    : std::bool_constant<std::is_arithmetic_v<V> || std::is_enum_v<V> || std::is_same_v<V, std::string> ||
                         std::is_same_v<V, glm::vec2> || std::is_same_v<V, glm::vec3> || std::is_same_v<V, glm::vec4>> {};
template <class U>
struct HoldsNoRefs<std::shared_ptr<U>> : std::bool_constant<!std::is_base_of_v<Component, U> && !std::is_same_v<U, Node>> {};
template <class U>
struct HoldsNoRefs<std::vector<U>> : HoldsNoRefs<U> {};
}  // namespace detail

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  // True when a component is of this type (or derived from it).
  std::function<bool(const Component&)> is;
  // Field setters: read the JSON value into the component, throwing LoadError on a bad value.
  std::map<std::string, std::function<void(Component&, const nlohmann::json&, RefResolver&)>> fields;
  const ComponentType* base = nullptr;  // fields inherited from a registered base type
  std::uint8_t hooks = detail::kHooksUnresolved;  // the per-frame hooks the type overrides (HookBits)

  using Setter = std::function<void(Component&, const nlohmann::json&, RefResolver&)>;
  const Setter* FindField(const std::string& field) const;
};

template <class T>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(ComponentType& type) : type_(type) {}

  // An authored field stored in a data member.
  template <class C, class V>
  ComponentTypeBuilder& Field(const std::string& name, V C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    type_.fields[name] = [member, name](Component& c, const nlohmann::json& j, RefResolver& r) {
      ReadInto(j, static_cast<T&>(c).*member, r, name);
    };
    return *this;
  }
  // An authored field applied through a setter (e.g. one that also updates derived state).
  template <class V>
  ComponentTypeBuilder& Setter(const std::string& name, std::function<void(T&, const V&)> set) {
    if constexpr (detail::HoldsNoRefs<V>::value) {
      type_.fields[name] = [set, name](Component& c, const nlohmann::json& j, RefResolver& r) {
        V value{};
        ReadInto(j, value, r, name);
        set(static_cast<T&>(c), value);
      };
    } else {
      type_.fields[name] = [set, name](Component& c, const nlohmann::json& j, RefResolver& r) {
        // Refs inside the value are filled in after the tree is built; the setter then waits for them.
        auto value = std::make_shared<V>();
        const std::size_t before = r.DeferredCount();
        ReadInto(j, *value, r, name);
        T& target = static_cast<T&>(c);
        if (r.DeferredCount() > before) {
          r.Defer([set, value, &target] { set(target, *value); });
        } else {
          set(target, *value);
        }
      };
    }
    return *this;
  }
  // Inherits the authored fields of a registered base type.
  ComponentTypeBuilder& Base(const std::string& baseName);

 private:
  template <class V>
  static void ReadInto(const nlohmann::json& j, V& out, RefResolver& r, const std::string& name) {
    try {
      FieldCodec<V>::Read(j, out, r, name);
    } catch (const LoadError&) {
      throw;
    } catch (const std::exception& e) {
      throw LoadError(r.Where(name) + ": " + e.what());
    }
  }
  ComponentType& type_;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  // Registers (or re-registers) T under `name`; T must be default-constructible.
  template <class T>
  ComponentTypeBuilder<T> Register(const std::string& name) {
    ComponentType& type = types_[name];
    type.name = name;
    type.hooks = detail::HooksOverriddenBy<T>();
    type.make = [] { return std::make_unique<T>(); };
    type.is = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    return ComponentTypeBuilder<T>(type);
  }
  const ComponentType* Find(const std::string& name) const;
  bool Has(const std::string& name) const { return Find(name) != nullptr; }

 private:
  std::map<std::string, ComponentType> types_;
};

template <class T>
ComponentTypeBuilder<T>& ComponentTypeBuilder<T>::Base(const std::string& baseName) {
  type_.base = ComponentRegistry::Instance().Find(baseName);
  if (!type_.base) throw LoadError("component type \"" + type_.name + "\": unknown base type \"" + baseName + "\"");
  return *this;
}

}  // namespace engine
