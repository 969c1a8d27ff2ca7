#include "engine/core/Scene.h"
#include "engine/core/EngineState.h"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
struct CurrentScene {
  Scene* scene = nullptr;
};
Scene*& CurrentSlot() { return EngineState::Part<CurrentScene>().scene; }

struct HookTable {
  std::mutex mutex;
  std::unordered_map<std::type_index, std::uint8_t> hooks;
};
HookTable& Hooks() {
  static HookTable table;
  return table;
}
}  // namespace

void detail::RecordHooks(std::type_index type, std::uint8_t hooks) {
  HookTable& t = Hooks();
  std::lock_guard lock(t.mutex);
  t.hooks[type] = hooks;
}

std::uint8_t detail::HooksOf(const Component& c) {
  HookTable& t = Hooks();
  std::lock_guard lock(t.mutex);
  auto it = t.hooks.find(typeid(c));
  return it == t.hooks.end() ? static_cast<std::uint8_t>(kHooksUnresolved) : it->second;
}

namespace {
// The room the component lists of the scenes of this process have needed: a new scene starts
// with as much, so that a level played again in a new scene does not grow them mid-frame.
// The first scene starts with room for a small level.
struct LiveListRoom {
  std::size_t live = 256;
  std::size_t phase[3] = {32, 32, 32};
  std::size_t starts = 64;
};
LiveListRoom& Room() { return EngineState::Part<LiveListRoom>(); }
}  // namespace

Scene::Scene() {
  const LiveListRoom& room = Room();
  live_.reserve(room.live);
  for (int k = 0; k < kPhases; ++k) phase_[k].reserve(room.phase[k]);
  startQueue_.reserve(room.starts);
  // Room for a level's usual destroys: enemies waiting out their delay, a frame's batch.
  delayed_.reserve(64);
  pendingNodes_.reserve(16);
  pendingComponents_.reserve(16);
  sweepNodes_.reserve(16);
  sweepComponents_.reserve(16);
  sweepParents_.reserve(16);
  retiredNodes_.reserve(16);
  retiredComponents_.reserve(16);
  releasingNodes_.reserve(16);
  releasingComponents_.reserve(16);
  hookComponents_.reserve(32);
  hookChildren_.reserve(32);
  activateComponents_.reserve(32);
  activateChildren_.reserve(32);
}

namespace {
// Holds a counter up for its life (iteration flags that must come down even when a hook throws).
struct CountGuard {
  int& count;
  explicit CountGuard(int& c) : count(c) { ++count; }
  ~CountGuard() { --count; }
  CountGuard(const CountGuard&) = delete;
  CountGuard& operator=(const CountGuard&) = delete;
};

std::string TypeNameOf(const Component& c) {
  if (*c.TypeName()) return c.TypeName();
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(c).name();
  std::free(name);
  return out;
}

bool IsAlive(const Object& object) { return object.LifeBlock()->alive; }

// A snapshot of a list pushed onto a scene-owned stack and popped when it goes out of scope,
// as Refs or, while the scene is held (what is destroyed keeps its memory), as plain pointers.
// Its entries are read by index: a nested snapshot may grow (reallocate) the stack. An entry
// reads null once its object is destroyed.
template <class Entry>
class StackSnapshot {
 public:
  template <class T>
  StackSnapshot(std::vector<Entry>& stack, const std::vector<std::unique_ptr<T>>& list)
      : stack_(stack), begin_(stack.size()) {
    for (auto& p : list) stack_.emplace_back(p.get());
    end_ = stack_.size();
  }
  ~StackSnapshot() { stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(begin_), stack_.end()); }
  StackSnapshot(const StackSnapshot&) = delete;
  StackSnapshot& operator=(const StackSnapshot&) = delete;
  std::size_t size() const { return end_ - begin_; }
  auto* operator[](std::size_t i) const { return Live(stack_[begin_ + i]); }

 private:
  template <class T>
  static T* Live(const Ref<T>& ref) {
    return ref.Get();
  }
  template <class T>
  static T* Live(T* object) {
    return IsAlive(*object) ? object : nullptr;
  }
  std::vector<Entry>& stack_;
  std::size_t begin_;
  std::size_t end_ = 0;
};

// A snapshot of Refs: hooks may add, remove or destroy the objects of the list being walked.
// Short lists (the usual few components, a leaf's no children) are held without allocating.
template <class T>
class RefSnapshot {
 public:
  explicit RefSnapshot(const std::vector<std::unique_ptr<T>>& list) : count_(list.size()) {
    if (count_ > kInline) {
      heap_.reserve(count_);
      for (auto& p : list) heap_.emplace_back(p.get());
    } else {
      for (std::size_t i = 0; i < count_; ++i) inline_[i] = Ref<T>(list[i].get());
    }
  }
  const Ref<T>* begin() const { return count_ > kInline ? heap_.data() : inline_.data(); }
  const Ref<T>* end() const { return begin() + count_; }

 private:
  static constexpr std::size_t kInline = 4;
  std::size_t count_;
  std::array<Ref<T>, kInline> inline_;
  std::vector<Ref<T>> heap_;
};

}  // namespace

Scene::~Scene() {
  LiveListRoom& room = Room();
  room.live = std::max(room.live, live_.capacity());
  for (int k = 0; k < kPhases; ++k) room.phase[k] = std::max(room.phase[k], phase_[k].capacity());
  room.starts = std::max(room.starts, startQueue_.capacity());
  Clear(false);
  holds_ = 0;
  ReleaseDestroyed();
  if (CurrentSlot() == this) CurrentSlot() = nullptr;
}

Scene* Scene::Current() { return CurrentSlot(); }
void Scene::SetCurrent(Scene* scene) { CurrentSlot() = scene; }

Node& Scene::CreateNode(std::string name, Node* parent) {
  return Adopt(std::make_unique<Node>(std::move(name)), parent);
}

void Scene::SetSceneRecursive(Node& node) {
  node.scene_ = this;
  for (auto& child : node.children_) SetSceneRecursive(*child);
}

Node& Scene::Adopt(std::unique_ptr<Node> tree, Node* parent) {
  Node& node = *tree;
  SetSceneRecursive(node);
  node.parent_ = parent;
  node.InvalidateWorld();
  if (parent) {
    parent->children_.push_back(std::move(tree));
  } else {
    roots_.push_back(std::move(tree));
  }
  if (node.ActiveInHierarchy()) Activate(node);
  return node;
}

void Scene::AdoptRoots(std::vector<std::unique_ptr<Node>> trees) {
  std::vector<Ref<Node>> added;
  added.reserve(trees.size());
  for (auto& tree : trees) {
    SetSceneRecursive(*tree);
    tree->parent_ = nullptr;
    tree->InvalidateWorld();
    added.emplace_back(tree.get());
    roots_.push_back(std::move(tree));
  }
  // A hook may destroy or deactivate a later root: check each before activating it.
  for (auto& ref : added) {
    if (Node* node = ref.Get(); node && node->ActiveInHierarchy()) Activate(*node);
  }
}

Node* Scene::Find(std::string_view pathOrName) const {
  std::size_t slash = pathOrName.find('/');
  std::string_view first = pathOrName.substr(0, slash);
  for (auto& root : roots_) {
    if (root->Name() != first) continue;
    if (slash == std::string_view::npos) return root.get();
    if (Node* n = root->Find(pathOrName.substr(slash + 1))) return n;
  }
  if (slash != std::string_view::npos) return nullptr;
  for (auto& root : roots_) {
    if (Node* n = root->FindDeep(pathOrName)) return n;
  }
  return nullptr;
}

// ---- lifecycle -------------------------------------------------------------

void Scene::ReportHookFailure(const Component& c, const char* hook, const char* what) {
  const std::string where = c.node_ ? c.node_->Path() : std::string("(no node)");
  log::Error(std::string(hook) + " of " + TypeNameOf(c) + " on \"" + where + "\" failed: " + what);
}

template <class F>
void Scene::CallHook(Component& c, const char* hook, F&& call) {
  HoldGuard hold(*this);
  try {
    call();
  } catch (const std::exception& e) {
    ReportHookFailure(c, hook, e.what());
  } catch (...) {
    ReportHookFailure(c, hook, "unknown exception");
  }
}

void Scene::Awaken(Component& c) {
  if (c.awoken_ || c.destroying_) return;
  c.awoken_ = true;
  CallHook(c, "Awake", [&] { c.Awake(); });
}

void Scene::Enable(Component& c) {
  if (c.live_ || c.destroying_) return;
  c.live_ = true;
  Ref<Component> self(&c);
  CallHook(c, "OnEnable", [&] { c.OnEnable(); });
  if (!self || !c.live_) return;  // destroyed or disabled itself in OnEnable
  if (c.started_) {
    AddLive(c);
  } else if (!c.queuedStart_) {
    c.queuedStart_ = true;
    startQueue_.emplace_back(&c);
  }
}

void Scene::Disable(Component& c) {
  if (!c.live_) return;
  c.live_ = false;
  RemoveLive(c);
  CallHook(c, "OnDisable", [&] { c.OnDisable(); });
}

void Scene::Activate(Node& node) {
  if (!node.active_ || node.destroying_) return;
  // Held, so that the snapshots can hold plain pointers: hooks may add, remove or destroy the
  // objects of the lists being walked (components and children a hook adds are woken by
  // AddComponent / Adopt themselves).
  HoldGuard hold(*this);
  {
    const StackSnapshot<Component*> components(activateComponents_, node.components_);
    for (std::size_t i = 0; i < components.size(); ++i) {
      if (!IsAlive(node) || !node.ActiveInHierarchy()) return;
      Component* c = components[i];
      if (!c) continue;
      Awaken(*c);
      if (IsAlive(*c) && c->enabled_ && IsAlive(node) && node.ActiveInHierarchy()) Enable(*c);
    }
  }
  const StackSnapshot<Node*> children(activateChildren_, node.children_);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!IsAlive(node) || !node.ActiveInHierarchy()) return;
    if (Node* n = children[i]; n && n->parent_ == &node) Activate(*n);
  }
}

void Scene::Deactivate(Node& node, bool stopRoutines) {
  Ref<Node> self(&node);
  for (const Ref<Component>& ref : RefSnapshot<Component>(node.components_)) {
    if (Component* c = ref.Get()) {
      Disable(*c);
      if (stopRoutines && ref) routines_.StopAll(c);
    }
  }
  if (!self) return;
  for (const Ref<Node>& child : RefSnapshot<Node>(node.children_)) {
    if (Node* n = child.Get(); n && n->active_ && n->parent_ == &node) Deactivate(*n, stopRoutines);
  }
}

void Scene::AddLive(Component& c) {
  if (c.updateSlot_ >= 0) return;
  // Components added without their type look it up once; a class never recorded gets every hook.
  if (c.hooks_ == detail::kHooksUnresolved) c.hooks_ = detail::HooksOf(c);
  const std::uint8_t hooks = c.hooks_ == detail::kHooksUnresolved ? std::uint8_t{detail::kHookAll} : c.hooks_;
  Live entry{&c, hooks, {-1, -1, -1}};
  for (int k = 0; k < kPhases; ++k) {
    if (!(entry.hooks & (1u << k))) continue;
    entry.slot[k] = static_cast<int>(phase_[k].size());
    phase_[k].push_back(&c);
  }
  c.updateSlot_ = static_cast<int>(live_.size());
  live_.push_back(entry);
  ++liveCount_;
}

void Scene::RemoveLive(Component& c) {
  if (c.updateSlot_ < 0) return;
  Live& entry = live_[static_cast<std::size_t>(c.updateSlot_)];
  for (int k = 0; k < kPhases; ++k) {
    if (entry.slot[k] >= 0) phase_[k][static_cast<std::size_t>(entry.slot[k])] = nullptr;
  }
  entry.component = nullptr;
  c.updateSlot_ = -1;
  holes_ = true;
  --liveCount_;
}

void Scene::Compact() {
  if (!holes_ || iterating_ > 0) return;
  // The passes step over holes cheaply; closing them walks every list, so that waits until
  // they are a quarter of the list.
  if ((live_.size() - liveCount_) * 4 < live_.size()) return;
  std::size_t out = 0;
  for (const Live& entry : live_) {
    if (!entry.component) continue;
    entry.component->updateSlot_ = static_cast<int>(out);
    live_[out++] = entry;
  }
  live_.resize(out);
  for (int k = 0; k < kPhases; ++k) {
    std::size_t kept = 0;
    for (Component* c : phase_[k]) {
      if (!c) continue;
      live_[static_cast<std::size_t>(c->updateSlot_)].slot[k] = static_cast<int>(kept);
      phase_[k][kept++] = c;
    }
    phase_[k].resize(kept);
  }
  holes_ = false;
}

template <class F>
void Scene::ForPhase(int phase, F&& call) {
  {
    CountGuard iterating(iterating_);
    std::vector<Component*>& list = phase_[phase];
    const std::size_t count = list.size();  // components that go live during the pass wait for the next one
    for (std::size_t i = 0; i < count; ++i) {
      if (Component* c = list[i]) call(*c);  // indexed afresh: a hook may grow the list or disable others
    }
  }
  Compact();
}

template <class F>
void Scene::ForLive(F&& call) {
  {
    CountGuard iterating(iterating_);
    const std::size_t count = live_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (Component* c = live_[i].component) call(*c);
    }
  }
  Compact();
}

// ---- frame phases ----------------------------------------------------------

void Scene::RunStarts() {
  // Components made by a Start are started in the same pass.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].Get();
    if (!c) continue;
    c->queuedStart_ = false;
    if (!c->live_ || c->started_) continue;
    c->started_ = true;
    Ref<Component> self(c);
    CallHook(*c, "Start", [c] { c->Start(); });
    if (self && c->live_) AddLive(*c);
  }
  startQueue_.clear();
}

void Scene::RunFixedUpdate() {
  ForPhase(kFixedPhase, [this](Component& c) { CallHook(c, "FixedUpdate", [&c] { c.FixedUpdate(); }); });
}

void Scene::RunUpdate() {
  ForPhase(kUpdatePhase, [this](Component& c) { CallHook(c, "Update", [&c] { c.Update(); }); });
}

void Scene::RunLateUpdate() {
  ForPhase(kLatePhase, [this](Component& c) { CallHook(c, "LateUpdate", [&c] { c.LateUpdate(); }); });
}

void Scene::BroadcastPause(bool paused) {
  ForLive([this, paused](Component& c) {
    CallHook(c, "OnApplicationPause", [&c, paused] { c.OnApplicationPause(paused); });
  });
}

void Scene::BroadcastQuit() {
  ForLive([this](Component& c) { CallHook(c, "OnApplicationQuit", [&c] { c.OnApplicationQuit(); }); });
}

// ---- destruction -------------------------------------------------------------

void Scene::Destroy(Node& node) {
  if (node.destroying_) return;
  pendingNodes_.emplace_back(&node);
}

void Scene::Destroy(Component& component) {
  if (component.destroying_) return;
  pendingComponents_.emplace_back(&component);
}

void Scene::Destroy(Node& node, float delay) {
  if (delay <= 0.f) return Destroy(node);
  delayed_.push_back({Ref<Node>(&node), {}, Time::TimeSinceStart() + delay});
}

void Scene::Destroy(Component& component, float delay) {
  if (delay <= 0.f) return Destroy(component);
  delayed_.push_back({{}, Ref<Component>(&component), Time::TimeSinceStart() + delay});
}


void Scene::DestroyHooks(Node& node) {
  node.destroying_ = true;
  const StackSnapshot<Ref<Component>> components(hookComponents_, node.components_);
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i];
    if (!c) continue;
    c->destroying_ = true;
    Disable(*c);
    if (components[i]) routines_.StopAll(c);
  }
  {
    const StackSnapshot<Ref<Node>> children(hookChildren_, node.children_);
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (Node* n = children[i]; n && !n->destroying_) DestroyHooks(*n);
    }
  }
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i];
    if (c && c->awoken_) CallHook(*c, "OnDestroy", [c] { c->OnDestroy(); });
  }
}

namespace {
// Refs to the subtree read empty from here on, though its memory may be kept a while.
void MarkDead(Node& node) {
  for (auto& c : node.Components()) c->MarkDestroyed();
  for (auto& child : node.Children()) MarkDead(*child);
  node.MarkDestroyed();
}
}  // namespace

void Scene::Retire(std::unique_ptr<Node> node) {
  if (holds_ > 0) {
    retiredNodes_.push_back(std::move(node));
  } else {
    node.reset();
  }
}

void Scene::Retire(std::unique_ptr<Component> component) {
  if (holds_ > 0) {
    retiredComponents_.push_back(std::move(component));
  } else {
    component.reset();
  }
}

void Scene::ReleaseDestroyed() {
  if (holds_ > 0) return;
  if (retiredNodes_.empty() && retiredComponents_.empty()) return;
  // Destructors may destroy more; loop until nothing is left. The lists trade buffers with the
  // spare ones, which are taken out for the pass (a nested call just finds them empty).
  auto nodes = std::move(releasingNodes_);
  auto components = std::move(releasingComponents_);
  while (!retiredNodes_.empty() || !retiredComponents_.empty()) {
    nodes.swap(retiredNodes_);
    components.swap(retiredComponents_);
    components.clear();
    nodes.clear();
  }
  releasingNodes_ = std::move(nodes);
  releasingComponents_ = std::move(components);
}

void Scene::Detach(Node& node, std::size_t hint) {
  std::vector<std::unique_ptr<Node>>& list = node.parent_ ? node.parent_->children_ : roots_;
  std::size_t at = hint < list.size() && list[hint].get() == &node ? hint : list.size();
  if (at == list.size()) {
    // Newest nodes are the likeliest to go: look from the back.
    for (std::size_t i = list.size(); i-- > 0;) {
      if (list[i].get() == &node) {
        at = i;
        break;
      }
    }
  }
  if (at == list.size()) return;
  std::unique_ptr<Node> owned = std::move(list[at]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  owned->parent_ = nullptr;
  owned->InvalidateWorld();
  MarkDead(*owned);
  Retire(std::move(owned));
}

void Scene::DestroyImmediate(Node& node) {
  if (node.destroying_) return;  // already under way (e.g. asked again from an OnDestroy)
  Ref<Node> self(&node);
  DestroyHooks(node);
  if (self) Detach(node, static_cast<std::size_t>(-1));
}

void Scene::DestroyImmediate(Component& component) {
  if (component.destroying_) return;
  Ref<Component> self(&component);
  Node& node = component.GetNode();
  component.destroying_ = true;
  Disable(component);
  if (self) routines_.StopAll(&component);
  if (self && component.awoken_) CallHook(component, "OnDestroy", [&] { component.OnDestroy(); });
  if (!self) return;
  auto it = std::find_if(node.components_.begin(), node.components_.end(),
                         [&](auto& p) { return p.get() == &component; });
  if (it == node.components_.end()) return;
  std::unique_ptr<Component> owned = std::move(*it);
  node.components_.erase(it);
  owned->MarkDestroyed();
  Retire(std::move(owned));
}

void Scene::RunDeferredDestroys() {
  const double now = Time::TimeSinceStart();
  for (Delayed& d : delayed_) {
    if (d.at > now) continue;
    if (d.node) pendingNodes_.push_back(d.node);
    if (d.component) pendingComponents_.push_back(d.component);
    d.node.Reset();
    d.component.Reset();  // dropped below
  }
  // OnDestroy hooks may ask for more destroys; those run in this pass too. Held: a node retired
  // in the sweep may be the parent of a list swept after it.
  // The batches trade buffers with the spare ones, taken out for the pass (a nested call finds
  // them empty), so that the lists keep their capacity from frame to frame.
  if (!pendingNodes_.empty() || !pendingComponents_.empty()) {
    HoldGuard hold(*this);
    auto components = std::move(sweepComponents_);
    auto nodes = std::move(sweepNodes_);
    auto parents = std::move(sweepParents_);
    while (!pendingNodes_.empty() || !pendingComponents_.empty()) {
      components.swap(pendingComponents_);
      for (auto& c : components) {
        if (Component* comp = c.Get()) DestroyImmediate(*comp);
      }
      components.clear();
      nodes.swap(pendingNodes_);
      // Hooks first for all, then each sibling list is compacted once (not one erase per node).
      // A node whose hooks have run cannot be moved or destroyed at once by later hooks (it is
      // destroying), so it is marked for the sweep straight away. Should a later hook destroy its
      // parent at once, the parent is held until the frame ends and its list is swept all the same.
      parents.clear();
      bool rootsToo = false;
      for (auto& n : nodes) {
        Node* node = n.Get();
        if (!node || node->destroying_) continue;
        DestroyHooks(*node);
        if (!n) continue;  // its own hooks destroyed it at once
        node->doomed_ = true;  // taken out (and its Refs emptied) by the sweep of its list
        n.Reset();             // while its liveness block is at hand
        if (Node* parent = node->parent_) {
          if (!parent->sweep_) parents.push_back(parent);
          parent->sweep_ = true;
        } else {
          rootsToo = true;
        }
      }
      const auto sweep = [this](std::vector<std::unique_ptr<Node>>& list) {
        std::size_t kept = 0;
        for (auto& p : list) {
          if (p->doomed_) {
            MarkDead(*p);
            p->parent_ = nullptr;
            p->InvalidateWorld();
            Retire(std::move(p));
          } else {
            list[kept++] = std::move(p);
          }
        }
        list.resize(kept);
      };
      for (Node* parent : parents) {
        parent->sweep_ = false;
        sweep(parent->children_);
      }
      if (rootsToo) sweep(roots_);
      nodes.clear();
    }
    sweepComponents_ = std::move(components);
    sweepNodes_ = std::move(nodes);
    sweepParents_ = std::move(parents);
  }
  ReleaseDestroyed();  // a no-op inside a frame, which frees at its end
  std::erase_if(delayed_, [](const Delayed& d) { return !d.node && !d.component; });
}

void Scene::Clear(bool keepSurvivors) {
  for (std::size_t i = roots_.size(); i-- > 0;) {
    if (i >= roots_.size()) continue;
    Node& root = *roots_[i];
    if (keepSurvivors && root.KeepOnLoad()) continue;
    if (root.destroying_) continue;
    Ref<Node> self(&root);
    DestroyHooks(root);
    if (self) Detach(root, i);
  }
  if (!keepSurvivors) {
    delayed_.clear();
    pendingNodes_.clear();
    pendingComponents_.clear();
  }
}

// ---- free shortcuts ------------------------------------------------------------

void Destroy(Node& node) {
  if (Scene* s = node.GetScene()) s->Destroy(node);
}
void Destroy(Component& component) {
  if (Scene* s = component.GetScene()) s->Destroy(component);
}
void Destroy(Node& node, float delay) {
  if (Scene* s = node.GetScene()) s->Destroy(node, delay);
}
void DestroyImmediate(Node& node) {
  if (Scene* s = node.GetScene()) s->DestroyImmediate(node);
}
void DestroyImmediate(Component& component) {
  if (Scene* s = component.GetScene()) s->DestroyImmediate(component);
}

}  // namespace engine
