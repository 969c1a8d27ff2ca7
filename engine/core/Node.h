#pragma once
// A scene object: name, parent, ordered children, active flag, local transform and owned components.
#include <concepts>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Scene;
namespace detail {
class TreeBuilder;

// The per-frame hooks T overrides. A hook counts as overridden unless T's name for it is still
// Component's own (an override that is not public reads as overridden too).
template <class T>
constexpr std::uint8_t HooksOverriddenBy() {
  using Base = void (Component::*)();
  std::uint8_t hooks = 0;
  if constexpr (!requires { { &T::Update } -> std::same_as<Base>; }) hooks |= kHookUpdate;
  if constexpr (!requires { { &T::FixedUpdate } -> std::same_as<Base>; }) hooks |= kHookFixedUpdate;
  if constexpr (!requires { { &T::LateUpdate } -> std::same_as<Base>; }) hooks |= kHookLateUpdate;
  return hooks;
}
}  // namespace detail

class Node : public Object {
 public:
  explicit Node(std::string name = "Node");
  ~Node() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  Scene* GetScene() const { return scene_; }
  Node* Parent() const { return parent_; }
  std::size_t ChildCount() const { return children_.size(); }
  Node& Child(std::size_t index) const { return *children_.at(index); }
  const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
  // Position among the parent's children (or the scene's roots).
  std::size_t SiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // Moves this node under `parent` (nullptr: a root of its scene). Keeps the world pose when asked.
  // A node of a detached tree moved under a node of a scene joins that scene (hooks run); a move
  // that has no owner to go to (a detached node to no parent, a scene node into a detached tree)
  // is refused with a warning.
  void SetParent(Node* parent, bool keepWorldPose = false);
  bool IsChildOf(const Node& ancestor) const;
  // Child by '/'-separated path of names, e.g. "Top/Combo/Score".
  Node* Find(std::string_view path) const;
  // Depth-first search of the subtree (this node excluded) by name.
  Node* FindDeep(std::string_view name) const;
  // '/'-separated names from the root to this node.
  std::string Path() const;

  // Active flags: this node's own, and whether it and all its ancestors are active.
  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  // Local transform.
  const glm::vec3& LocalPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    InvalidateWorld();
  }
  const glm::quat& LocalRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& q) {
    localRotation_ = q;
    InvalidateWorld();
  }
  // Euler angles in degrees (applied about z, then x, then y).
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);
  glm::vec3 EulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    InvalidateWorld();
  }
  // World transform through the hierarchy. Cached: recomputed on the first read after a change
  // of this node's or an ancestor's local pose or parent.
  glm::mat4 LocalMatrix() const;
  glm::mat4 WorldMatrix() const { return World().matrix; }
  glm::vec3 Position() const { return parent_ ? glm::vec3(World().matrix[3]) : localPosition_; }
  void SetPosition(const glm::vec3& world);
  glm::quat Rotation() const { return parent_ ? World().rotation : localRotation_; }
  void SetRotation(const glm::quat& world);
  glm::vec3 LossyScale() const { return parent_ ? World().scale : localScale_; }
  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const { return Rotation() * local; }
  glm::vec3 InverseTransformDirection(const glm::vec3& world) const { return glm::inverse(Rotation()) * world; }

  // Components. Adding to a node in a scene runs Awake and OnEnable at once when the node is active.
  // Should those hooks destroy the component or its node, the returned reference stays readable
  // until the end of the frame (a Ref to it reads empty); use it no further.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned), detail::HooksOverriddenBy<T>());
    return ref;
  }
  // A component handed over without its type gets every per-frame hook called.
  Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // This node first, then its subtree depth-first; inactive nodes are skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& child : children_) {
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This node first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_) {
      if (T* t = n->GetComponent<T>()) return t;
    }
    return nullptr;
  }

  // Survives scene loads (only meaningful on root nodes).
  bool KeepOnLoad() const { return keepOnLoad_; }
  void SetKeepOnLoad(bool keep) { keepOnLoad_ = keep; }
  bool IsDestroying() const { return destroying_; }

 private:
  friend class Scene;
  friend class Component;
  friend class detail::TreeBuilder;  // assembles detached trees from prefab files

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
  }
  // `hooks`: the HookBits of the component's class when the caller knows them.
  Component& Attach(std::unique_ptr<Component> component, std::uint8_t hooks = detail::kHooksUnresolved);
  std::vector<std::unique_ptr<Node>>& SiblingList();

  // The world pose cache. A node that is out of date has its whole subtree out of date too, so
  // invalidation stops at the first node already out of date.
  struct WorldPose {
    glm::mat4 matrix{1.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};
  };
  const WorldPose& World() const {
    if (worldStale_) UpdateWorld();
    return world_;
  }
  void UpdateWorld() const;
  // Marks this node and its subtree out of date (after a local pose or parent change).
  void InvalidateWorld() const {
    if (!worldStale_) InvalidateSubtree();
  }
  void InvalidateSubtree() const;

  std::string name_;
  std::string tag_ = "Untagged";
  Scene* scene_ = nullptr;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool keepOnLoad_ = false;
  bool destroying_ = false;
  bool sweep_ = false;  // its children list is compacted in the scene's current destroy pass
  bool doomed_ = false;  // taken out of its sibling list by that compaction
  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  mutable bool worldStale_ = true;
  mutable WorldPose world_;
};

template <class T>
T* Component::GetComponent() const {
  return node_ ? node_->GetComponent<T>() : nullptr;
}

}  // namespace engine
