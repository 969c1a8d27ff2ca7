/*
 * Maintains the node tree: ownership, order, lookup, active state, transforms and attached
 * components. A node is owned by its parent's child list or by its scene's root list, so moving it
 * means moving that pointer from one list to the other. Pose setters only mark cached world poses
 * out of date, and the next read rebuilds them from the parent down. Inside a scene, changes of
 * parent or active flag compare the effective active state before and after, and call on the scene
 * only when it differs.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/math/Rotation.h"

namespace engine {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  // Children and components go first, while their parent is still whole.
  children_.clear();
  // Members are destroyed in reverse order of declaration, so without these explicit calls the
  // components would go before the children.
  components_.clear();
}

// Needs a parent or a scene, as a node with neither has no list to return; callers check this
// first.
std::vector<std::unique_ptr<Node>>& Node::SiblingList() {
  if (parent_) return parent_->children_;
  return scene_->roots_;
}

std::size_t Node::SiblingIndex() const {
  if (!parent_ && !scene_) return 0;
  auto& list = const_cast<Node*>(this)->SiblingList();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return i;
  }
  return 0;
}

void Node::SetSiblingIndex(std::size_t index) {
  if (!parent_ && !scene_) return;
  auto& list = SiblingList();
  std::size_t from = SiblingIndex();
  // The index is the final position, counted after removal. In [A, B, C, D], moving A to 2 leaves
  // [B, C, D] and then gives [B, C, A, D]. Larger values are clamped to the last place.
  index = std::min(index, list.size() - 1);
  auto owned = std::move(list[from]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

void Node::SetAsLastSibling() {
  if (!parent_ && !scene_) return;
  SetSiblingIndex(SiblingList().size() - 1);
}

bool Node::IsChildOf(const Node& ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_) {
    if (n == &ancestor) return true;
  }
  return false;
}

void Node::SetParent(Node* parent, bool keepWorldPose) {
  // Moving a node under itself or a descendant would close a loop that the upward walks never
  // leave. Passing the current parent changes nothing, not even the sibling order.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(*this))) return;
  if (destroying_ || (parent && parent->destroying_)) return;
  if (!scene_ && !parent_) return;  // a detached tree's root moves only through Scene::Adopt
  Scene* target = parent ? parent->scene_ : scene_;
  if (!target && !parent) {
    log::Warning("Node \"" + Path() + "\" not moved: a node outside a scene needs a parent");
    return;
  }
  if (scene_ && target != scene_) {
    log::Warning("Node \"" + Path() + "\" not moved: its new parent is outside its scene");
    return;
  }
  if (!scene_ && target) {
    // From a detached tree into a scene: the scene takes it and runs its hooks.
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = LossyScale();
    auto& from = SiblingList();
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    std::unique_ptr<Node> owned = std::move(*it);
    from.erase(it);
    parent_ = nullptr;
    InvalidateWorld();
    if (keepWorldPose) {
      // The local pose is written before Adopt, so hooks run by the scene already see the node
      // where it will stay.
      localPosition_ = parent ? glm::vec3(glm::inverse(parent->WorldMatrix()) * glm::vec4(worldPos, 1.f)) : worldPos;
      localRotation_ = parent ? glm::normalize(glm::inverse(parent->Rotation()) * worldRot) : worldRot;
      localScale_ = worldScale / (parent ? parent->LossyScale() : glm::vec3(1.f));
    }
    target->Adopt(std::move(owned), parent);
    return;
  }
  // Pose and active state have to be read while the old parent link still stands.
  const glm::vec3 worldPos = Position();
  const glm::quat worldRot = Rotation();
  const glm::vec3 worldScale = LossyScale();
  const bool wasActive = ActiveInHierarchy();

  auto& from = SiblingList();
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
  std::unique_ptr<Node> owned = std::move(*it);
  from.erase(it);
  parent_ = parent;
  // The reads above may have refreshed the cache under the old parent, so it is marked out of date
  // once the link has changed.
  InvalidateWorld();
  if (parent) {
    parent->children_.push_back(std::move(owned));
  } else {
    scene_->roots_.push_back(std::move(owned));
  }

  if (keepWorldPose) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1.f);
    // Component-wise: a world scale of 6 under a parent scale of 2 gives a local scale of 3.
    localScale_ = worldScale / parentScale;
  }
  // Comes last so that the scene sees the node linked and posed. A move between two active parents
  // calls neither function.
  if (scene_) {
    const bool nowActive = ActiveInHierarchy();
    if (wasActive && !nowActive) scene_->Deactivate(*this, true);
    if (!wasActive && nowActive) scene_->Activate(*this);
  }
}

// Empty parts are skipped, so "/Top//Score" finds the same node as "Top/Score", and an empty path
// returns this node. Among children with the same name the first one is taken, with no return to a
// later one if the rest of the path fails below it.
Node* Node::Find(std::string_view path) const {
  const Node* current = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Node* next = nullptr;
    for (auto& child : current->children_) {
      if (child->name_ == part) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Node*>(current);
}

// A child's whole subtree is searched before its next sibling, so a deep match under the first
// child wins over the second child itself.
Node* Node::FindDeep(std::string_view name) const {
  for (auto& child : children_) {
    if (child->name_ == name) return child.get();
    if (Node* n = child->FindDeep(name)) return n;
  }
  return nullptr;
}

std::string Node::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->active_) return false;
  }
  return true;
}

void Node::SetActive(bool active) {
  if (active_ == active) return;
  const bool was = ActiveInHierarchy();
  active_ = active;
  if (!scene_) return;
  // Under an inactive ancestor both states are false, so only the flag changes and the scene is
  // not called.
  const bool now = ActiveInHierarchy();
  if (was && !now) scene_->Deactivate(*this, true);
  if (!was && now) scene_->Activate(*this);
}

// Translation times rotation times scale: a point is scaled first, then rotated, then moved.
glm::mat4 Node::LocalMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

// World() on the parent first refreshes any ancestors that are out of date, so a node is never
// current below an outdated one; InvalidateWorld relies on this when it stops early. Scales are
// simply multiplied per axis, without regard to rotation.
void Node::UpdateWorld() const {
  if (parent_) {
    const WorldPose& up = parent_->World();
    world_.matrix = up.matrix * LocalMatrix();
    world_.rotation = up.rotation * localRotation_;
    world_.scale = up.scale * localScale_;
  } else {
    world_.matrix = LocalMatrix();
    world_.rotation = localRotation_;
    world_.scale = localScale_;
  }
  worldStale_ = false;
}

void Node::InvalidateSubtree() const {
  worldStale_ = true;
  for (const auto& child : children_) child->InvalidateWorld();
}

void Node::SetPosition(const glm::vec3& world) {
  // With an unrotated parent at x = 10 and scale 2, world x = 16 is stored as local x = 3.
  localPosition_ = parent_ ? glm::vec3(glm::inverse(parent_->WorldMatrix()) * glm::vec4(world, 1.f)) : world;
  InvalidateWorld();
}

void Node::SetRotation(const glm::quat& world) {
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * world) : world;
  InvalidateWorld();
}

glm::vec3 Node::LocalEulerAngles() const { return engine::EulerAngles(localRotation_); }
void Node::SetLocalEulerAngles(const glm::vec3& degrees) {
  localRotation_ = engine::Euler(degrees);
  InvalidateWorld();
}
glm::vec3 Node::EulerAngles() const { return engine::EulerAngles(Rotation()); }
void Node::SetEulerAngles(const glm::vec3& degrees) { SetRotation(engine::Euler(degrees)); }

glm::vec3 Node::TransformPoint(const glm::vec3& local) const {
  // The w of 1 lets the translation apply, whereas TransformDirection only rotates.
  return glm::vec3(WorldMatrix() * glm::vec4(local, 1.f));
}

glm::vec3 Node::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(WorldMatrix()) * glm::vec4(world, 1.f));
}

Component& Node::Attach(std::unique_ptr<Component> component, std::uint8_t hooks) {
  Component& c = *component;
  c.node_ = this;
  // When the caller doesn't know the class, the component keeps the hook bits it already has.
  if (hooks != detail::kHooksUnresolved) c.hooks_ = hooks;
  components_.push_back(std::move(component));
  if (scene_ && !destroying_ && ActiveInHierarchy()) {
    Scene& scene = *scene_;
    // The component's memory outlives hooks that destroy it or this node, until the frame's end.
    Scene::HoldGuard hold(scene);
    Ref<Component> self(&c);
    scene.Awaken(c);
    // Awake may have destroyed or disabled the component or deactivated the node, so all three are
    // checked again before it is enabled.
    if (self && c.enabled_ && ActiveInHierarchy()) scene.Enable(c);
  }
  return c;
}

}  // namespace engine
