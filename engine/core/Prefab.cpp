#include "engine/core/Prefab.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
using nlohmann::json;

constexpr const char* kRectType = "RectTransform";

// Prefab paths being built, outermost first: a nested prefab already on it is a cycle.
std::vector<std::string>& BuildStack() {
  static std::vector<std::string> stack;
  return stack;
}

struct StackEntry {
  explicit StackEntry(std::string path) { BuildStack().push_back(std::move(path)); }
  ~StackEntry() { BuildStack().pop_back(); }
  StackEntry(const StackEntry&) = delete;
  StackEntry& operator=(const StackEntry&) = delete;
};

// Node levels being built, nested prefabs included; bounded so that deep files cannot
// exhaust the stack.
constexpr int kMaxNodeDepth = 128;
int& NodeDepth() {
  static int depth = 0;
  return depth;
}

struct DepthEntry {
  DepthEntry() { ++NodeDepth(); }
  ~DepthEntry() { --NodeDepth(); }
  DepthEntry(const DepthEntry&) = delete;
  DepthEntry& operator=(const DepthEntry&) = delete;
};

std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace detail {

// Builds one file's nodes: structure first (so every path resolves), then components in
// file order, then the deferred component references. Error texts name nodes by their path
// from the file's top (root name included).
class TreeBuilder : public RefResolver {
 public:
  explicit TreeBuilder(std::string fileName) : file_(std::move(fileName)) {}

  // The node that reference paths start from (set once the structure is built).
  void SetRoot(Node& root) { root_ = &root; }

  Node* ResolveNode(const std::string& path) override {
    if (!root_) return nullptr;
    return path.empty() ? root_ : root_->Find(path);
  }
  void Defer(std::function<void()> assign) override { deferred_.push_back(std::move(assign)); }
  std::size_t DeferredCount() const override { return deferred_.size(); }
  std::string Where(const std::string& field) const override {
    return file_ + ": " + (contextPath_ ? *contextPath_ : std::string()) + ": " +
           (contextType_ ? *contextType_ : std::string()) + "." + field;
  }

  // Reads `j` as a node (or a nested prefab) and returns it, detached; components come in Finish.
  std::unique_ptr<Node> BuildNode(const json& j, const std::string& parentPath, const std::string& defaultName) {
    NodeKeys keys;
    if (j.is_object()) keys = Split(j);
    std::string name = defaultName;
    if (keys.name && keys.name->is_string()) {
      name = keys.name->get<std::string>();
    } else if (keys.prefab && keys.prefab->is_string()) {
      name = BaseName(keys.prefab->get<std::string>());  // what the nested root is called, for error texts
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    DepthEntry depth;
    if (NodeDepth() > kMaxNodeDepth) {
      throw Error(path, "nodes nested deeper than " + std::to_string(kMaxNodeDepth) + " levels");
    }
    if (!j.is_object()) throw Error(path, "expected a node object");
    if (keys.unknown) throw Error(path, "unknown node key \"" + *keys.unknown + "\"");
    std::unique_ptr<Node> node = keys.prefab ? Nested(*keys.prefab, path) : std::make_unique<Node>(name);
    ApplyNodeFields(*node, keys, path);
    if (keys.rect || keys.components) pending_.push_back({node.get(), keys.rect, keys.components, path});
    if (keys.children) {
      if (!keys.children->is_array()) throw Error(path, "children: expected an array");
      node->children_.reserve(node->children_.size() + keys.children->size());
      for (const json& cj : *keys.children) AttachChild(*node, BuildNode(cj, path, "Node"));
    }
    return node;
  }

  static void AttachChild(Node& parent, std::unique_ptr<Node> child) {
    child->parent_ = &parent;
    child->InvalidateWorld();
    parent.children_.push_back(std::move(child));
  }
  static std::vector<std::unique_ptr<Node>> ReleaseChildren(Node& parent) {
    std::vector<std::unique_ptr<Node>> out = std::move(parent.children_);
    parent.children_.clear();
    for (auto& c : out) {
      c->parent_ = nullptr;
      c->InvalidateWorld();
    }
    return out;
  }

  // Adds the components of every node read, in file order, then fills in the deferred references.
  void Finish() {
    for (auto& p : pending_) AddComponents(p);
    contextPath_ = contextType_ = nullptr;
    pending_.clear();
    for (std::size_t i = 0; i < deferred_.size(); ++i) deferred_[i]();  // a deferral may defer more
    deferred_.clear();
  }

 private:
  // A node object's members, found in one pass.
  struct NodeKeys {
    const json* name = nullptr;
    const json* active = nullptr;
    const json* tag = nullptr;
    const json* position = nullptr;
    const json* rotation = nullptr;
    const json* scale = nullptr;
    const json* rect = nullptr;
    const json* components = nullptr;
    const json* children = nullptr;
    const json* prefab = nullptr;
    const std::string* unknown = nullptr;
  };

  static NodeKeys Split(const json& j) {
    NodeKeys k;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const json* v = &it.value();
      if (key == "name") k.name = v;
      else if (key == "position") k.position = v;
      else if (key == "components") k.components = v;
      else if (key == "children") k.children = v;
      else if (key == "rotation") k.rotation = v;
      else if (key == "scale") k.scale = v;
      else if (key == "active") k.active = v;
      else if (key == "rect") k.rect = v;
      else if (key == "tag") k.tag = v;
      else if (key == "prefab") k.prefab = v;
      else if (!k.unknown) k.unknown = &key;
    }
    return k;
  }

  struct Pending {
    Node* node;
    const json* rect;
    const json* components;
    std::string path;
  };

  LoadError Error(const std::string& path, const std::string& what) const {
    return LoadError(file_ + ": " + path + ": " + what);
  }

  std::unique_ptr<Node> Nested(const json& ref, const std::string& path) {
    if (!ref.is_string()) throw Error(path, "prefab: expected a path");
    const std::string prefabPath = ref.get<std::string>();
    auto& stack = BuildStack();
    if (std::find(stack.begin(), stack.end(), prefabPath) != stack.end()) {
      std::string chain;
      for (auto& p : stack) chain += p + " -> ";
      throw Error(path, "prefab cycle " + chain + prefabPath);
    }
    auto prefab = Resources::Load<Prefab>(prefabPath);
    if (!prefab) {
      const std::string& why = Resources::LastError();
      throw Error(path, "prefab \"" + prefabPath + "\" " + (why.empty() ? "not found" : "failed to load: " + why));
    }
    return prefab->Build();
  }

  static glm::vec3 Vec3(const json& j, bool allowScalar) {
    if (allowScalar && j.is_number()) return glm::vec3(j.get<float>());
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
      throw std::invalid_argument(allowScalar ? "expected [x, y, z] or a number" : "expected [x, y, z]");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  }

  void ApplyNodeFields(Node& node, const NodeKeys& k, const std::string& path) const {
    auto field = [&](const json* value, const char* key, auto apply) {
      if (!value) return;
      try {
        apply(*value);
      } catch (const std::exception& e) {
        throw Error(path, std::string(key) + ": " + e.what());
      }
    };
    auto text = [](const json& v) {
      if (!v.is_string()) throw std::invalid_argument("expected a string");
      return v.get<std::string>();
    };
    field(k.name, "name", [&](const json& v) { node.SetName(text(v)); });
    field(k.tag, "tag", [&](const json& v) { node.SetTag(text(v)); });
    field(k.active, "active", [&](const json& v) {
      if (!v.is_boolean()) throw std::invalid_argument("expected true or false");
      node.SetActive(v.get<bool>());
    });
    field(k.position, "position", [&](const json& v) { node.SetLocalPosition(Vec3(v, false)); });
    field(k.rotation, "rotation", [&](const json& v) { node.SetLocalEulerAngles(Vec3(v, false)); });
    field(k.scale, "scale", [&](const json& v) { node.SetLocalScale(Vec3(v, true)); });
    if (k.components && !k.components->is_array()) throw Error(path, "components: expected an array");
    if (k.rect) {
      if (!k.rect->is_object()) throw Error(path, "rect: expected an object");
      if (!ComponentRegistry::Instance().Has(kRectType))
        throw Error(path, "rect: component type \"" + std::string(kRectType) + "\" is not registered");
    }
  }

  void ApplyFields(const ComponentType& type, Component& c, const json& fields, bool skipType) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      const std::string& key = it.key();
      if (skipType && key == "type") continue;
      const ComponentType::Setter* set = type.FindField(key);
      if (!set && key == "enabled") {  // every component has it; a type may still register its own
        if (!it->is_boolean()) throw LoadError(Where(key) + ": expected true or false");
        c.SetEnabled(it->get<bool>());
        continue;
      }
      if (!set) throw LoadError(Where(key) + ": unknown field");
      (*set)(c, *it, *this);
    }
  }

  void AddComponents(const Pending& p) {
    Node& node = *p.node;
    auto& registry = ComponentRegistry::Instance();
    contextPath_ = &p.path;
    if (p.rect) {
      static const std::string kRectName = kRectType;
      const ComponentType& type = *registry.Find(kRectName);
      contextType_ = &kRectName;
      if (Component* existing = detail::ComponentOfType(node, kRectName)) {  // a nested prefab's own
        ApplyFields(type, *existing, *p.rect, false);
      } else {
        std::unique_ptr<Component> made = type.make();
        ApplyFields(type, *made, *p.rect, false);
        node.Attach(std::move(made));  // detached: no hooks yet
        std::rotate(node.components_.begin(), node.components_.end() - 1, node.components_.end());
      }
    }
    if (!p.components) return;
    const json& list = *p.components;
    node.components_.reserve(node.components_.size() + list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& cj = list[i];
      auto at = [i] { return "components[" + std::to_string(i) + "]"; };
      const json* typeValue = nullptr;
      if (cj.is_object()) {
        auto it = cj.find("type");
        if (it != cj.end() && it->is_string()) typeValue = &*it;
      }
      if (!typeValue) throw Error(p.path, at() + ": expected {\"type\": name, fields...}");
      const std::string& typeName = typeValue->get_ref<const std::string&>();
      const ComponentType* type = registry.Find(typeName);
      if (!type) throw Error(p.path, at() + ": unknown component type \"" + typeName + "\"");
      contextType_ = &typeName;
      std::unique_ptr<Component> made = type->make();
      ApplyFields(*type, *made, cj, true);
      node.Attach(std::move(made));
    }
  }

  std::string file_;
  Node* root_ = nullptr;
  // What Where() names: the node path and component type being read.
  const std::string* contextPath_ = nullptr;
  const std::string* contextType_ = nullptr;
  std::vector<Pending> pending_;
  std::vector<std::function<void()>> deferred_;
};

}  // namespace detail

// ---- Prefab ----------------------------------------------------------------------

Prefab::Prefab(std::string path, std::string fileName, nlohmann::json root)
    : Asset(std::move(path)), fileName_(std::move(fileName)), root_(std::move(root)) {}

std::unique_ptr<Node> Prefab::Build() const {
  StackEntry guard(Path());
  detail::TreeBuilder builder(fileName_);
  std::unique_ptr<Node> root = builder.BuildNode(root_, "", BaseName(Path()));
  builder.SetRoot(*root);
  builder.Finish();
  return root;
}

std::shared_ptr<Prefab> AssetKind<Prefab>::Decode(const AssetSource& src) {
  json j = json(src.Json());
  auto prefab = std::make_shared<Prefab>(src.path, src.fileName, std::move(j));
  prefab->Build();
  return prefab;
}

// ---- SceneAsset ----------------------------------------------------------------------

SceneAsset::SceneAsset(std::string path, std::string fileName, nlohmann::json nodes)
    : Asset(std::move(path)), fileName_(std::move(fileName)), nodes_(std::move(nodes)) {}

std::vector<std::unique_ptr<Node>> SceneAsset::Build() const {
  StackEntry guard(Path());
  detail::TreeBuilder builder(fileName_);
  // Reference paths in a scene start with a root's name: resolve them from a holder node.
  Node holder("");
  for (const json& nj : nodes_) detail::TreeBuilder::AttachChild(holder, builder.BuildNode(nj, "", "Node"));
  builder.SetRoot(holder);
  builder.Finish();
  return detail::TreeBuilder::ReleaseChildren(holder);
}

std::shared_ptr<SceneAsset> AssetKind<SceneAsset>::Decode(const AssetSource& src) {
  json j = json(src.Json());
  if (!j.is_object()) throw LoadError(src.fileName + ": expected {\"nodes\": [...]}");
  for (auto& [key, value] : j.items()) {
    if (key != "nodes") throw LoadError(src.fileName + ": unknown key \"" + key + "\"");
  }
  json nodes = j.contains("nodes") ? j["nodes"] : json::array();
  if (!nodes.is_array()) throw LoadError(src.fileName + ": nodes: expected an array");
  auto scene = std::make_shared<SceneAsset>(src.path, src.fileName, std::move(nodes));
  scene->Build();
  return scene;
}

// ---- Instantiate ------------------------------------------------------------------

namespace {

Node* Place(const Prefab& prefab, Node* parent, const glm::vec3* position, const glm::quat* rotation) {
  Scene* scene = parent ? parent->GetScene() : Scene::Current();
  if (!scene) {
    log::Error("Instantiate \"" + prefab.Path() + "\": no scene to put it in");
    return nullptr;
  }
  std::unique_ptr<Node> tree;
  try {
    tree = prefab.Build();
  } catch (const std::exception& e) {
    log::Error(std::string("Asset load error: ") + e.what());
    return nullptr;
  }
  if (position) {
    tree->SetLocalPosition(parent ? glm::vec3(glm::inverse(parent->WorldMatrix()) * glm::vec4(*position, 1.f))
                                  : *position);
  }
  if (rotation) {
    tree->SetLocalRotation(parent ? glm::normalize(glm::inverse(parent->Rotation()) * *rotation) : *rotation);
  }
  return &scene->Adopt(std::move(tree), parent);
}

}  // namespace

Node* Instantiate(const Prefab& prefab, Node* parent) { return Place(prefab, parent, nullptr, nullptr); }

Node* Instantiate(const std::shared_ptr<Prefab>& prefab, Node* parent) {
  return prefab ? Place(*prefab, parent, nullptr, nullptr) : nullptr;
}

Node* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation, Node* parent) {
  return Place(prefab, parent, &position, &rotation);
}

Node* Instantiate(const std::shared_ptr<Prefab>& prefab, const glm::vec3& position, const glm::quat& rotation,
                  Node* parent) {
  return prefab ? Place(*prefab, parent, &position, &rotation) : nullptr;
}

}  // namespace engine
