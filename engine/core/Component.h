#pragma once
// Behaviour attached to a node. Subclasses override the lifecycle hooks they need.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Node;
class Scene;

namespace detail {
// Which per-frame hooks a component type overrides, so the frame loop can skip the empty ones.
enum HookBits : std::uint8_t {
  kHookUpdate = 1,
  kHookFixedUpdate = 2,
  kHookLateUpdate = 4,
  kHookAll = 7,
  kHooksUnresolved = 0x80,  // not known for a component (handed over without its type): all are called
};
}  // namespace detail

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  Node& GetNode() const { return *node_; }
  Scene* GetScene() const;
  // Type name as registered for prefabs ("" for unregistered types).
  virtual const char* TypeName() const { return ""; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an active node, and Awake has run.
  bool IsActiveAndEnabled() const;

  // Routines owned by this component; they end when the node is deactivated or destroyed.
  RoutineHandle StartRoutine(Routine routine, std::string name = {});
  void StopRoutine(const std::string& name);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Component lookups on the owning node (shortcuts for GetNode().GetComponent<T>()).
  template <class T>
  T* GetComponent() const;

  // Lifecycle hooks, called by the scene.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class Node;
  friend class Scene;
  friend class RoutineScheduler;
  Node* node_ = nullptr;
  // Routines this component started (some may have ended), so that stopping them needs no lookup.
  detail::OwnedRoutines routines_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;          // OnEnable has run without a matching OnDisable
  bool destroying_ = false;    // Destroy() requested or under way
  bool queuedStart_ = false;   // waiting in the scene's start queue
  int updateSlot_ = -1;        // index in the scene's update list
  std::uint8_t hooks_ = detail::kHooksUnresolved;  // HookBits of its class, once known
};

}  // namespace engine

// The component lookups are defined with Node; every user of Component gets them.
#include "engine/core/Node.h"  // IWYU pragma: export
