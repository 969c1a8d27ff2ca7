#pragma once
// The scene: owns the root nodes, runs the component lifecycle and the routines.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Routine.h"

namespace engine {

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene the frame loop is running (used by Instantiate without a parent).
  static Scene* Current();
  static void SetCurrent(Scene* scene);

  // A new empty node under `parent` (nullptr: a root).
  Node& CreateNode(std::string name, Node* parent = nullptr);
  // Takes a node tree built outside any scene, puts it under `parent` and runs
  // Awake and OnEnable for its active part before returning.
  Node& Adopt(std::unique_ptr<Node> tree, Node* parent = nullptr);
  // Takes several detached trees as new roots; all are in the scene before the first Awake runs.
  void AdoptRoots(std::vector<std::unique_ptr<Node>> trees);

  const std::vector<std::unique_ptr<Node>>& Roots() const { return roots_; }
  // Root-relative path ("Canvas/Top"), or else the first node of that name anywhere.
  Node* Find(std::string_view pathOrName) const;

  // Destruction: at the end of this frame, after `delay` seconds of game time, or now.
  // DestroyImmediate runs OnDisable and OnDestroy and takes the object out of the tree at once;
  // Refs to it read empty from then on. When it is called from a hook, a routine or during a
  // frame, the memory is released at the end of the frame (so the caller's own `this` and a
  // reference AddComponent returned stay readable); otherwise at once.
  void Destroy(Node& node);
  void Destroy(Component& component);
  void Destroy(Node& node, float delay);
  void Destroy(Component& component, float delay);
  void DestroyImmediate(Node& node);
  void DestroyImmediate(Component& component);
  // Destroys every root node, except those marked to survive loads when `keepSurvivors`.
  void Clear(bool keepSurvivors);

  RoutineScheduler& Routines() { return routines_; }

  // Frame phases, in the order the frame loop calls them.
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void RunDeferredDestroys();
  void BroadcastPause(bool paused);
  void BroadcastQuit();

  // Number of components that get Update calls (enabled, active, started).
  std::size_t LiveCount() const { return liveCount_; }

  // While a guard is alive, objects destroyed at once keep their memory until ReleaseDestroyed.
  // The frame loop holds one for the whole frame; every hook call holds one.
  class HoldGuard {
   public:
    explicit HoldGuard(Scene& scene) : scene_(scene) { ++scene_.holds_; }
    ~HoldGuard() { --scene_.holds_; }
    HoldGuard(const HoldGuard&) = delete;
    HoldGuard& operator=(const HoldGuard&) = delete;

   private:
    Scene& scene_;
  };
  // Frees what was destroyed while held (a no-op while a guard is alive).
  void ReleaseDestroyed();

  // Error policy of every hook call: an exception thrown by a hook is caught, logged as an
  // error naming the hook, the component type and the node path, and the caller goes on.
  static void ReportHookFailure(const Component& c, const char* hook, const char* what);

 private:
  friend class Node;
  friend class Component;

  void Activate(Node& node);
  void Deactivate(Node& node, bool stopRoutines);
  void Enable(Component& c);
  void Disable(Component& c);
  void Awaken(Component& c);
  void AddLive(Component& c);
  void RemoveLive(Component& c);
  void Compact();
  void DestroyHooks(Node& node);
  // Takes `node` out of its sibling list (looked up from `hint`, its likely index) and retires it.
  void Detach(Node& node, std::size_t hint);
  void SetSceneRecursive(Node& node);
  template <class F>
  void CallHook(Component& c, const char* hook, F&& call);
  void Retire(std::unique_ptr<Node> node);
  void Retire(std::unique_ptr<Component> component);
  template <class F>
  void ForLive(F&& call);
  template <class F>
  void ForPhase(int phase, F&& call);

  RoutineScheduler routines_;  // declared first: outlives the nodes
  // Objects destroyed while held, freed at the end of the frame.
  std::vector<std::unique_ptr<Node>> retiredNodes_;
  std::vector<std::unique_ptr<Component>> retiredComponents_;
  int holds_ = 0;
  std::vector<std::unique_ptr<Node>> roots_;
  // Started, enabled components on active nodes. Each per-frame hook has its own list holding
  // only the components whose type overrides it; removal leaves a hole, filled in by Compact.
  static constexpr int kUpdatePhase = 0, kFixedPhase = 1, kLatePhase = 2, kPhases = 3;  // bit k = HookBits
  struct Live {
    Component* component;
    std::uint8_t hooks;
    int slot[kPhases];  // index in phase_[k], or -1
  };
  std::vector<Live> live_;
  std::vector<Component*> phase_[kPhases];
  std::size_t liveCount_ = 0;
  bool holes_ = false;
  int iterating_ = 0;
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<Node>> pendingNodes_;
  std::vector<Ref<Component>> pendingComponents_;
  struct Delayed {
    Ref<Node> node;
    Ref<Component> component;
    double at;
  };
  std::vector<Delayed> delayed_;
  // The stacks of the snapshots hooks are called from (Activate, Deactivate, DestroyHooks).
  std::vector<Ref<Component>> snapshotComponents_;
  std::vector<Ref<Node>> snapshotChildren_;
  // Room for the live components of a level played through its screens.
  static constexpr std::size_t kLiveRoom = 1024;
};

// Shortcuts on the object's own scene, as game code calls them.
void Destroy(Node& node);
void Destroy(Component& component);
void Destroy(Node& node, float delay);
void DestroyImmediate(Node& node);
void DestroyImmediate(Component& component);

}  // namespace engine
