/*
 * Turns prefab and scene JSON into detached node trees, and puts copies of prefabs into a scene.
 * The first build of an asset has PlanReader check the JSON and store a plan; that build and later
 * ones hand the plan to a TreeBuilder, which makes the nodes, then their components, then runs the
 * references that setters put off. A nested prefab is loaded through Resources and built by a
 * TreeBuilder of its own, while the path stack and depth counter are shared by the builds under
 * way, so cycles and depth are caught across files. Build reports errors by throwing; Instantiate
 * logs them and returns null.
 */
#include "engine/core/Prefab.h"

#include <algorithm>
#include <optional>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
using nlohmann::json;

constexpr const char* kRectType = "RectTransform";
// A std::string with static lifetime, because ComponentPlan::typeName keeps a pointer to it for as
// long as the plan lives.
const std::string& RectName() {
  static const std::string name = kRectType;
  return name;
}

// What the builds under way have reached: the prefab paths being built, outermost first (a
// nested prefab already on it is a cycle), and the node levels being built, nested prefabs
// included.
struct BuildState {
  // The pointers refer to the paths held by the assets being built, so an asset must stay alive
  // until its StackEntry is gone.
  std::vector<const std::string*> stack;
  int depth = 0;
};
std::vector<const std::string*>& BuildStack() { return EngineState::Part<BuildState>().stack; }

// Pops in the destructor, so a build that throws leaves the stack as it found it. Copying is
// deleted because a copy would pop a second time.
struct StackEntry {
  explicit StackEntry(const std::string& path) { BuildStack().push_back(&path); }
  ~StackEntry() { BuildStack().pop_back(); }
  StackEntry(const StackEntry&) = delete;
  StackEntry& operator=(const StackEntry&) = delete;
};

// Node levels being built, nested prefabs included; bounded so that deep files cannot
// exhaust the stack.
constexpr int kMaxNodeDepth = 128;
int& NodeDepth() { return EngineState::Part<BuildState>().depth; }

// Holds one level for as long as a BuildNode call runs, and gives it back when that call throws as
// well.
struct DepthEntry {
  DepthEntry() { ++NodeDepth(); }
  ~DepthEntry() { --NodeDepth(); }
  DepthEntry(const DepthEntry&) = delete;
  DepthEntry& operator=(const DepthEntry&) = delete;
};

// The part after the last slash: "Props/Car" gives "Car", and a path without a slash comes back
// whole.
std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Shared by PlanReader, which counts levels within one file, and TreeBuilder, which counts across
// nested prefabs, so both limits read the same.
std::string DepthError(int limit) { return "nodes nested deeper than " + std::to_string(limit) + " levels"; }

}  // namespace

namespace detail {

// A file read once into what building it takes: each node's name, path and transform, the
// component types and field setters found by name, and the JSON values they read. Builds
// then only make nodes and components and run the setters. The JSON values point into the
// asset's document, which the asset keeps.
struct FieldPlan {
  // Points into the asset's JSON and is not owned; changing that document after planning would
  // leave it dangling.
  const json* value;
  const ComponentType::Setter* set;  // null: the switch every component has ("enabled")
};

struct ComponentPlan {
  const ComponentType* type = nullptr;
  // Points at the "type" string in the JSON, or at RectName() for a "rect" entry. Error texts use
  // it.
  const std::string* typeName = nullptr;
  std::vector<FieldPlan> fields;
};

// The optional members tell "not given" from a given value. On a nested prefab's root this
// matters: what is absent here keeps the value the nested file set, and what is present overrides
// it.
struct NodePlan {
  std::string name;  // given, or the default (nested roots keep their own unless given)
  bool nameGiven = false;
  std::string path;  // from the file's top, for error texts
  std::string nested;  // the nested prefab's path, or ""
  std::optional<std::string> tag;
  std::optional<bool> active;
  std::optional<glm::vec3> position, rotation, scale;
  std::optional<ComponentPlan> rect;
  std::vector<ComponentPlan> components;
  std::vector<NodePlan> children;
  // The node's "rect" and "components" values (or null), read into the above after the structure.
  const json* rectValue = nullptr;
  const json* componentValues = nullptr;
  // An empty "rect": {} counts too, since the rect plan is created as soon as the key is present.
  bool HasComponents() const { return rect || !components.empty(); }
};

// A prefab's plan has exactly one root; a scene's has one per entry of its "nodes" array, possibly
// none.
struct BuildPlan {
  std::vector<NodePlan> roots;
};

namespace {

// Reads a file's nodes into plans: structure first, then the components in file order (so
// the first error reported is the one a build would meet first). Error texts name nodes by
// their path from the file's top (root name included).
class PlanReader {
 public:
  // Keeps a reference to the name, so the string must outlive the reader.
  explicit PlanReader(const std::string& fileName) : file_(fileName) {}

  // Because structure is read for the whole tree first, a malformed "position" deep in the file is
  // reported ahead of an unknown component type on the root.
  NodePlan ReadTree(const json& j, const std::string& defaultName) {
    NodePlan plan = ReadNode(j, "", defaultName, 1);
    ReadComponents(plan);
    return plan;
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
    // The first unrecognised key met, pointing into the JSON object; ReadNode turns it into an
    // error once it knows the node's path.
    const std::string* unknown = nullptr;
  };

  // A key whose value is JSON null still yields a pointer, so "tag": null is later rejected as not
  // being a string, while a missing "tag" is simply left alone.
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

  // Returns the error for the caller to throw. A bad tag on a child reads like "car.json:
  // Car/Wheel: tag: expected a string".
  LoadError Error(const std::string& path, const std::string& what) const {
    return LoadError(file_ + ": " + path + ": " + what);
  }
  std::string Where(const std::string& path, const std::string& type, const std::string& field) const {
    return file_ + ": " + path + ": " + type + "." + field;
  }

  // With `allowScalar` a single number fills the three axes, so "scale": 2 means (2, 2, 2). The
  // exception carries no location; the `field` helper in ReadNodeFields adds the node path and
  // key.
  static glm::vec3 Vec3(const json& j, bool allowScalar) {
    if (allowScalar && j.is_number()) return glm::vec3(j.get<float>());
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
      throw std::invalid_argument(allowScalar ? "expected [x, y, z] or a number" : "expected [x, y, z]");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  }

  // Works out the node's name and path before any check, so that each error thrown below can say
  // which node it is about. `depth` is 1 for a file's root.
  NodePlan ReadNode(const json& j, const std::string& parentPath, const std::string& defaultName, int depth) {
    NodeKeys keys;
    // For anything but an object the keys stay null, the default name is used, and the error below
    // still has a path to show.
    if (j.is_object()) keys = Split(j);
    NodePlan plan;
    plan.name = defaultName;
    // A name of the wrong type is passed over here, as it is needed only for the path;
    // ReadNodeFields rejects it afterwards.
    if (keys.name && keys.name->is_string()) {
      plan.name = keys.name->get<std::string>();
    } else if (keys.prefab && keys.prefab->is_string()) {
      plan.name = BaseName(keys.prefab->get<std::string>());  // what the nested root is called, for error texts
    }
    plan.path = parentPath.empty() ? plan.name : parentPath + "/" + plan.name;
    const std::string& path = plan.path;
    // Tested before going into the children, so the recursion is bounded: level 128 is accepted
    // and level 129 throws. ReadComponents and BuildNode recurse over the same tree and rely on
    // this.
    if (depth > kMaxNodeDepth) throw Error(path, DepthError(kMaxNodeDepth));
    if (!j.is_object()) throw Error(path, "expected a node object");
    if (keys.unknown) throw Error(path, "unknown node key \"" + *keys.unknown + "\"");
    if (keys.prefab) {
      if (!keys.prefab->is_string()) throw Error(path, "prefab: expected a path");
      plan.nested = keys.prefab->get<std::string>();
    }
    ReadNodeFields(plan, keys);
    if (keys.rect) plan.rect.emplace();  // its fields are read with the components
    plan.rectValue = keys.rect;
    plan.componentValues = keys.components;
    if (keys.children) {
      if (!keys.children->is_array()) throw Error(path, "children: expected an array");
      plan.children.reserve(keys.children->size());
      // "Node" is the default name of a child that gives neither "name" nor "prefab".
      for (const json& cj : *keys.children) plan.children.push_back(ReadNode(cj, path, "Node", depth + 1));
    }
    return plan;
  }

  void ReadNodeFields(NodePlan& plan, const NodeKeys& k) const {
    const std::string& path = plan.path;
    // Skips absent keys, and turns whatever `apply` throws into a LoadError that names the node
    // and the key.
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
    // The name is already in place from ReadNode; what this adds is the type check and
    // `nameGiven`, without which BuildNode would leave a nested root under its own name.
    field(k.name, "name", [&](const json& v) {
      plan.name = text(v);
      plan.nameGiven = true;
    });
    field(k.tag, "tag", [&](const json& v) { plan.tag = text(v); });
    field(k.active, "active", [&](const json& v) {
      if (!v.is_boolean()) throw std::invalid_argument("expected true or false");
      plan.active = v.get<bool>();
    });
    field(k.position, "position", [&](const json& v) { plan.position = Vec3(v, false); });
    field(k.rotation, "rotation", [&](const json& v) { plan.rotation = Vec3(v, false); });
    field(k.scale, "scale", [&](const json& v) { plan.scale = Vec3(v, true); });
    // ReadComponents indexes this value as an array without testing it again.
    if (k.components && !k.components->is_array()) throw Error(path, "components: expected an array");
    if (k.rect) {
      if (!k.rect->is_object()) throw Error(path, "rect: expected an object");
      // ReadComponents uses the rect type it looks up without a null test, so its absence has to
      // be caught here.
      if (!ComponentRegistry::Instance().Has(kRectType))
        throw Error(path, "rect: component type \"" + std::string(kRectType) + "\" is not registered");
    }
  }

  // The nodes' components in the order their nodes were read (depth first, parents first).
  void ReadComponents(NodePlan& plan) {
    const json* rect = plan.rectValue;
    const json* list = plan.componentValues;
    auto& registry = ComponentRegistry::Instance();
    if (rect) {
      plan.rect->type = registry.Find(RectName());
      plan.rect->typeName = &RectName();
      // "type" is not skipped for a rect: there it is looked up like any other field, and is an
      // error unless the component type registers it.
      ReadFields(plan.path, *plan.rect, *rect, false);
    }
    if (list) {
      plan.components.reserve(list->size());
      for (std::size_t i = 0; i < list->size(); ++i) {
        const json& cj = (*list)[i];
        auto at = [i] { return "components[" + std::to_string(i) + "]"; };
        // Stays null for an entry that is not an object, has no "type" or has one that is not a
        // string; the three cases share one error.
        const json* typeValue = nullptr;
        if (cj.is_object()) {
          auto it = cj.find("type");
          if (it != cj.end() && it->is_string()) typeValue = &*it;
        }
        if (!typeValue) throw Error(plan.path, at() + ": expected {\"type\": name, fields...}");
        // A reference into the document instead of a copy, because the plan keeps this string's
        // address.
        const std::string& typeName = typeValue->get_ref<const std::string&>();
        const ComponentType* type = registry.Find(typeName);
        if (!type) throw Error(plan.path, at() + ": unknown component type \"" + typeName + "\"");
        ComponentPlan& component = plan.components.emplace_back();
        component.type = type;
        component.typeName = &typeName;
        ReadFields(plan.path, component, cj, true);
      }
    }
    for (NodePlan& child : plan.children) ReadComponents(child);
  }

  void ReadFields(const std::string& path, ComponentPlan& component, const json& fields, bool skipType) const {
    // May reserve one slot too many, as "type" is counted but not stored.
    component.fields.reserve(fields.size());
    // nlohmann::json keeps object members sorted by key, so setters later run in key order and not
    // in the order written: "color" is set before "size" even if the file lists it last.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      const std::string& key = it.key();
      if (skipType && key == "type") continue;
      // A registered setter is looked up first, so a type with its own "enabled" field replaces
      // the common switch.
      const ComponentType::Setter* set = component.type->FindField(key);
      if (!set && key == "enabled") {  // every component has it; a type may still register its own
        // Checked while planning so that Apply can read the value as a bool without a test of its
        // own.
        if (!it->is_boolean()) throw LoadError(Where(path, *component.typeName, key) + ": expected true or false");
      } else if (!set) {
        throw LoadError(Where(path, *component.typeName, key) + ": unknown field");
      }
      component.fields.push_back({&*it, set});
    }
  }

  const std::string& file_;
};

}  // namespace

// Builds one file's nodes from its plan: structure first (so every path resolves), then
// components in file order, then the deferred component references.
class TreeBuilder : public RefResolver {
 public:
  explicit TreeBuilder(const std::string& fileName) : file_(fileName) {}

  // The node that reference paths start from (set once the structure is built).
  void SetRoot(Node& root) { root_ = &root; }

  // An empty path means the root itself. Other paths start below the root, so in a prefab they
  // leave out the root's name. Gives null until SetRoot has been called.
  Node* ResolveNode(const std::string& path) override {
    if (!root_) return nullptr;
    return path.empty() ? root_ : root_->Find(path);
  }
  // For assignments that need nodes' components to exist: Finish runs them after the last
  // component of this file is attached. By then the current context is cleared, so one that wants
  // to report an error must have kept CurrentContext() and pass it to WhereIn.
  void Defer(std::function<void()> assign) override { deferred_.push_back(std::move(assign)); }
  std::size_t DeferredCount() const override { return deferred_.size(); }
  std::string Where(const std::string& field) const override { return WhereIn(CurrentContext(), field); }
  Context CurrentContext() const override { return {contextPath_, contextType_}; }
  // The context's untyped pointers are the string addresses that CurrentContext handed out; a
  // pointer to anything else would be misread here. A null one gives empty text.
  std::string WhereIn(const Context& at, const std::string& field) const override {
    const auto* path = static_cast<const std::string*>(at.node);
    const auto* type = static_cast<const std::string*>(at.type);
    return file_ + ": " + (path ? *path : std::string()) + ": " + (type ? *type : std::string()) + "." + field;
  }

  // The node of `plan` (or its nested prefab) with its children, detached; components come in Finish.
  std::unique_ptr<Node> BuildNode(const NodePlan& plan) {
    // The counter carries on through nested builds. If a node at level 100 is a nested prefab,
    // that file's root is level 101, so it may be 28 levels deep; a 29th would reach 129 and
    // throw, although the file passes PlanReader by itself.
    DepthEntry depth;
    if (NodeDepth() > kMaxNodeDepth) throw Error(plan.path, DepthError(kMaxNodeDepth));
    std::unique_ptr<Node> node;
    if (plan.nested.empty()) {
      node = std::make_unique<Node>(plan.name);
    } else {
      // Comes back complete, with its own children and components; the settings below then
      // override its root.
      node = Nested(plan);
      if (plan.nameGiven) node->SetName(plan.name);
    }
    if (plan.tag) node->SetTag(*plan.tag);
    if (plan.active) node->SetActive(*plan.active);
    if (plan.position) node->SetLocalPosition(*plan.position);
    if (plan.rotation) node->SetLocalEulerAngles(*plan.rotation);
    if (plan.scale) node->SetLocalScale(*plan.scale);
    // Recorded before the children are built, which puts parents ahead of children in Finish. The
    // node is on the heap and the plan no longer changes, so both pointers hold while the tree is
    // moved around.
    if (plan.HasComponents()) pending_.push_back({node.get(), &plan});
    if (!plan.children.empty()) {
      // A nested prefab's root may already have children; the ones listed in this file go after
      // them.
      node->children_.reserve(node->children_.size() + plan.children.size());
      for (const NodePlan& child : plan.children) AttachChild(*node, BuildNode(child));
    }
    return node;
  }

  // Links the two directly instead of through SetParent, which refuses moves it finds no owner
  // for. The world pose must be invalidated because it now depends on the parent.
  static void AttachChild(Node& parent, std::unique_ptr<Node> child) {
    child->parent_ = &parent;
    child->InvalidateWorld();
    parent.children_.push_back(std::move(child));
  }
  // Clearing `parent_` is essential: the holder dies right after, and the released roots would
  // keep pointing at it.
  static std::vector<std::unique_ptr<Node>> ReleaseChildren(Node& parent) {
    std::vector<std::unique_ptr<Node>> out = std::move(parent.children_);
    parent.children_.clear();
    for (auto& c : out) {
      c->parent_ = nullptr;
      c->InvalidateWorld();
    }
    return out;
  }

  // Adds the components of every node built, in file order, then fills in the deferred references.
  void Finish() {
    // Starts once the structure is complete and SetRoot was called, so a setter can resolve a path
    // to a node that comes later in the file.
    for (auto& p : pending_) AddComponents(*p.node, *p.plan);
    // The deferred calls below belong to no single component, so Where() must not go on naming the
    // last one read.
    contextPath_ = contextType_ = nullptr;
    pending_.clear();
    for (std::size_t i = 0; i < deferred_.size(); ++i) deferred_[i]();  // a deferral may defer more
    deferred_.clear();
  }

 private:
  struct Pending {
    Node* node;
    const NodePlan* plan;
  };

  LoadError Error(const std::string& path, const std::string& what) const {
    return LoadError(file_ + ": " + path + ": " + what);
  }

  // The stack already holds the file being built, so a prefab that names itself is caught as well.
  // If A nests B and B nests A, the stack is A, B when A comes up again, and the text reads
  // "prefab cycle A -> B -> A".
  std::unique_ptr<Node> Nested(const NodePlan& plan) {
    const std::string& prefabPath = plan.nested;
    auto& stack = BuildStack();
    // Compares the text, not the pointers, and has to come before Load: decoding a prefab builds
    // it, which would lead straight back here.
    if (std::find_if(stack.begin(), stack.end(), [&](const std::string* p) { return *p == prefabPath; }) !=
        stack.end()) {
      std::string chain;
      for (const std::string* p : stack) chain += *p + " -> ";
      throw Error(plan.path, "prefab cycle " + chain + prefabPath);
    }
    auto prefab = Resources::Load<Prefab>(prefabPath);
    if (!prefab) {
      const std::string& why = Resources::LastError();
      throw Error(plan.path,
                  "prefab \"" + prefabPath + "\" " + (why.empty() ? "not found" : "failed to load: " + why));
    }
    // The local shared_ptr keeps the nested asset, and with it the plan and JSON its setters read,
    // alive until its tree is done.
    return prefab->Build();
  }

  // Sets the type half of the error context before running any setter; AddComponents has set the
  // path half.
  void Apply(Component& c, const ComponentPlan& plan) {
    contextType_ = plan.typeName;
    for (const FieldPlan& f : plan.fields) {
      if (f.set) (*f.set)(c, *f.value, *this);
      else c.SetEnabled(f.value->get<bool>());
    }
  }

  // Handles the rect first, then the listed components. Setters run before Attach, on a component
  // that the node does not hold yet.
  void AddComponents(Node& node, const NodePlan& plan) {
    contextPath_ = &plan.path;
    Component* existingRect = nullptr;  // a nested prefab's own
    if (plan.rect) {
      // When a nested prefab's root already has a rect, this file's "rect" adjusts the given
      // fields on it instead of adding a second one.
      for (const auto& c : node.components_) {
        if (plan.rect->type->is(*c)) {
          existingRect = c.get();
          break;
        }
      }
    }
    const bool newRect = plan.rect && !existingRect;
    node.components_.reserve(node.components_.size() + (newRect ? 1 : 0) + plan.components.size());
    if (existingRect) {
      Apply(*existingRect, *plan.rect);
    } else if (newRect) {
      std::unique_ptr<Component> made = plan.rect->type->make();
      Apply(*made, *plan.rect);
      node.Attach(std::move(made), plan.rect->type->hooks);  // detached: no hooks yet
      // Brings the new rect from the end to the front, keeping the others in order: [A, B, rect]
      // becomes [rect, A, B].
      std::rotate(node.components_.begin(), node.components_.end() - 1, node.components_.end());
    }
    // Unlike the rect, a listed component is made anew even if the nested root already has one of
    // the same type.
    for (const ComponentPlan& component : plan.components) {
      std::unique_ptr<Component> made = component.type->make();
      Apply(*made, component);
      node.Attach(std::move(made), component.type->hooks);
    }
  }

  const std::string& file_;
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

// `plan_` is assigned only after the whole file was read, so an error leaves it empty and the next
// call reads, and throws, again. A root without a name is called after the last part of the
// asset's path.
const detail::BuildPlan& Prefab::Plan() const {
  if (!plan_) {
    auto plan = std::make_shared<detail::BuildPlan>();
    plan->roots.push_back(detail::PlanReader(fileName_).ReadTree(root_, BaseName(Path())));
    plan_ = std::move(plan);
  }
  return *plan_;
}

// Makes a new tree per call and gives it to the caller. The guard must stand before BuildNode for
// cycles to be seen, and SetRoot before Finish, because setters resolve paths while Finish runs.
// If anything throws, the partly built tree is freed on the way out.
std::unique_ptr<Node> Prefab::Build() const {
  StackEntry guard(Path());
  const detail::BuildPlan& plan = Plan();
  detail::TreeBuilder builder(fileName_);
  std::unique_ptr<Node> root = builder.BuildNode(plan.roots.front());
  builder.SetRoot(*root);
  builder.Finish();
  return root;
}

std::shared_ptr<Prefab> AssetKind<Prefab>::Decode(const AssetSource& src) {
  // Parentheses on purpose: with braces, nlohmann::json may wrap the value in a one-element array.
  json j = json(src.Json());
  auto prefab = std::make_shared<Prefab>(src.path, src.fileName, std::move(j));
  // A trial build whose tree is thrown away. It brings out at load time what planning alone can't
  // find, such as a missing nested prefab, a cycle or a value a setter rejects, and leaves the
  // plan ready for later builds.
  prefab->Build();
  return prefab;
}

// ---- SceneAsset ----------------------------------------------------------------------

SceneAsset::SceneAsset(std::string path, std::string fileName, nlohmann::json nodes)
    : Asset(std::move(path)), fileName_(std::move(fileName)), nodes_(std::move(nodes)) {}

// Same caching as Prefab::Plan, but unnamed roots are called "Node" unless they nest a prefab.
const detail::BuildPlan& SceneAsset::Plan() const {
  if (!plan_) {
    auto plan = std::make_shared<detail::BuildPlan>();
    plan->roots.reserve(nodes_.size());
    for (const json& nj : nodes_) plan->roots.push_back(detail::PlanReader(fileName_).ReadTree(nj, "Node"));
    plan_ = std::move(plan);
  }
  return *plan_;
}

std::vector<std::unique_ptr<Node>> SceneAsset::Build() const {
  StackEntry guard(Path());
  const detail::BuildPlan& plan = Plan();
  detail::TreeBuilder builder(fileName_);
  // Reference paths in a scene start with a root's name: resolve them from a holder node.
  Node holder("");
  // The holder is not made by BuildNode, so it takes up no depth level: a scene's roots count as
  // level 1, like a prefab's.
  for (const detail::NodePlan& root : plan.roots) detail::TreeBuilder::AttachChild(holder, builder.BuildNode(root));
  builder.SetRoot(holder);
  builder.Finish();
  // The roots must leave the holder before it goes out of scope, or they would be destroyed with
  // it.
  return detail::TreeBuilder::ReleaseChildren(holder);
}

std::shared_ptr<SceneAsset> AssetKind<SceneAsset>::Decode(const AssetSource& src) {
  json j = json(src.Json());
  if (!j.is_object()) throw LoadError(src.fileName + ": expected {\"nodes\": [...]}");
  for (auto& [key, value] : j.items()) {
    // Refusing other keys means that a misspelt "nodes" is an error and not a silently empty
    // scene.
    if (key != "nodes") throw LoadError(src.fileName + ": unknown key \"" + key + "\"");
  }
  // A file with no "nodes" key, such as {}, is a valid scene without roots.
  json nodes = j.contains("nodes") ? j["nodes"] : json::array();
  if (!nodes.is_array()) throw LoadError(src.fileName + ": nodes: expected an array");
  auto scene = std::make_shared<SceneAsset>(src.path, src.fileName, std::move(nodes));
  scene->Build();
  return scene;
}

// ---- Instantiate ------------------------------------------------------------------

namespace {

// `position` and `rotation` are in world space; null keeps the prefab root's own local value. They
// are applied before Adopt, so the tree enters the scene already in place.
Node* Place(const Prefab& prefab, Node* parent, const glm::vec3* position, const glm::quat* rotation) {
  // A parent that belongs to no scene is an error; the current scene is not used in its stead.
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
    // With the parent at (10, 0, 0), unrotated and unscaled, a world position of (12, 0, 0)
    // becomes a local (2, 0, 0). The fourth component is 1 so that the parent's translation takes
    // part.
    tree->SetLocalPosition(parent ? glm::vec3(glm::inverse(parent->WorldMatrix()) * glm::vec4(*position, 1.f))
                                  : *position);
  }
  if (rotation) {
    // Takes the parent's rotation out of the wanted one; normalizing keeps rounding errors from
    // leaving a quaternion that is not of unit length.
    tree->SetLocalRotation(parent ? glm::normalize(glm::inverse(parent->Rotation()) * *rotation) : *rotation);
  }
  // The tree is moved into the scene, so callers get a pointer they must not delete.
  return &scene->Adopt(std::move(tree), parent);
}

}  // namespace

// The prefab root's own position and rotation apply, relative to `parent` if there is one.
Node* Instantiate(const Prefab& prefab, Node* parent) { return Place(prefab, parent, nullptr, nullptr); }

Node* Instantiate(const std::shared_ptr<Prefab>& prefab, Node* parent) {
  // A null prefab returns null without logging anything here, so the result of a failed load can
  // be passed straight in.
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
