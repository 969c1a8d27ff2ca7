#include "engine/core/Scene.h"
#include "engine/core/EngineState.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
struct CurrentScene {
  Scene* scene = nullptr;
};
Scene*& CurrentSlot() { return EngineState::Part<CurrentScene>().scene; }
}  // namespace

// Room for a level's usual numbers, so that its frames do not grow the lists.
Scene::Scene() {
  live_.reserve(kLiveRoom);
  for (auto& list : phase_) list.reserve(kLiveRoom / 4);
  startQueue_.reserve(kLiveRoom / 4);
  delayed_.reserve(64);
  pendingNodes_.reserve(64);
  pendingComponents_.reserve(64);
  retiredNodes_.reserve(64);
  retiredComponents_.reserve(64);
  snapshotComponents_.reserve(64);
  snapshotChildren_.reserve(64);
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

// A snapshot of a list, as Refs pushed onto a scene-owned stack and popped when it goes out of
// scope: hooks may add, remove or destroy the objects of the list being walked. A nested
// snapshot (a child, a destroy from a hook) pushes above its caller's part, so entries are read
// by index; an entry reads null once its object is destroyed.
template <class T>
class Snapshot {
 public:
  Snapshot(std::vector<Ref<T>>& stack, const std::vector<std::unique_ptr<T>>& list)
      : stack_(stack), begin_(stack.size()) {
    for (auto& p : list) stack_.emplace_back(p.get());
    end_ = stack_.size();
  }
  ~Snapshot() { stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(begin_), stack_.end()); }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  std::size_t size() const { return end_ - begin_; }
  T* operator[](std::size_t i) const { return stack_[begin_ + i].Get(); }

 private:
  std::vector<Ref<T>>& stack_;
  std::size_t begin_;
  std::size_t end_ = 0;
};

}  // namespace

Scene::~Scene() {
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
  // Held, so that `node` stays readable should a hook destroy it (components and children a
  // hook adds are woken by AddComponent / Adopt themselves).
  HoldGuard hold(*this);
  {
    const Snapshot<Component> components(snapshotComponents_, node.components_);
    for (std::size_t i = 0; i < components.size(); ++i) {
      if (!IsAlive(node) || !node.ActiveInHierarchy()) return;
      Component* c = components[i];
      if (!c) continue;
      Awaken(*c);
      if (IsAlive(*c) && c->enabled_ && IsAlive(node) && node.ActiveInHierarchy()) Enable(*c);
    }
  }
  const Snapshot<Node> children(snapshotChildren_, node.children_);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!IsAlive(node) || !node.ActiveInHierarchy()) return;
    if (Node* n = children[i]; n && n->parent_ == &node) Activate(*n);
  }
}

void Scene::Deactivate(Node& node, bool stopRoutines) {
  Ref<Node> self(&node);
  {
    const Snapshot<Component> components(snapshotComponents_, node.components_);
    for (std::size_t i = 0; i < components.size(); ++i) {
      if (Component* c = components[i]) {
        Disable(*c);
        if (stopRoutines && components[i]) routines_.StopAll(c);
      }
    }
  }
  if (!self) return;
  const Snapshot<Node> children(snapshotChildren_, node.children_);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (Node* n = children[i]; n && n->active_ && n->parent_ == &node) Deactivate(*n, stopRoutines);
  }
}

void Scene::AddLive(Component& c) {
  if (c.updateSlot_ >= 0) return;
  // A component added without its type gets every hook.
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
  const Snapshot<Component> components(snapshotComponents_, node.components_);
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i];
    if (!c) continue;
    c->destroying_ = true;
    Disable(*c);
    if (components[i]) routines_.StopAll(c);
  }
  {
    const Snapshot<Node> children(snapshotChildren_, node.children_);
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
  // Destructors may destroy more, which joins the lists: they are walked by index.
  std::size_t nodes = 0, components = 0;
  while (nodes < retiredNodes_.size() || components < retiredComponents_.size()) {
    for (; components < retiredComponents_.size(); ++components) {
      const std::unique_ptr<Component> owned = std::move(retiredComponents_[components]);
    }
    for (; nodes < retiredNodes_.size(); ++nodes) {
      const std::unique_ptr<Node> owned = std::move(retiredNodes_[nodes]);
    }
  }
  retiredNodes_.clear();
  retiredComponents_.clear();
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
  // OnDestroy hooks may ask for more destroys; those join the lists and run in this pass too
  // (the lists are walked by index). Held: a node retired in the sweep may be the parent of a
  // list swept after it.
  if (!pendingNodes_.empty() || !pendingComponents_.empty()) {
    HoldGuard hold(*this);
    std::size_t nextComponent = 0, nextNode = 0;
    while (nextComponent < pendingComponents_.size() || nextNode < pendingNodes_.size()) {
      for (; nextComponent < pendingComponents_.size(); ++nextComponent) {
        const Ref<Component> c = pendingComponents_[nextComponent];  // a copy: hooks may grow the list
        if (Component* comp = c.Get()) DestroyImmediate(*comp);
      }
      // Hooks first for all, then each sibling list is compacted once (not one erase per node).
      // A node whose hooks have run cannot be moved or destroyed at once by later hooks (it is
      // destroying), so it is marked for the sweep straight away. Should a later hook destroy
      // its parent at once, the node goes with its parent.
      const std::size_t batch = nextNode;
      for (; nextNode < pendingNodes_.size(); ++nextNode) {
        Node* node = pendingNodes_[nextNode].Get();
        if (!node || node->destroying_) continue;
        DestroyHooks(*node);
        if (!pendingNodes_[nextNode]) continue;  // its own hooks destroyed it at once
        node->doomed_ = true;  // taken out (and its Refs emptied) by the sweep of its list
        if (node->parent_) node->parent_->sweep_ = true;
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
      bool rootsToo = false;
      for (std::size_t i = batch; i < nextNode; ++i) {
        Node* node = pendingNodes_[i].Get();  // empty once its list has been swept
        if (!node || !node->doomed_) continue;
        if (Node* parent = node->parent_) {
          if (parent->sweep_) {
            parent->sweep_ = false;
            sweep(parent->children_);
          }
        } else {
          rootsToo = true;
        }
      }
      if (rootsToo) sweep(roots_);
    }
    pendingNodes_.clear();
    pendingComponents_.clear();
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
