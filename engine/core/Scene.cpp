#include "engine/core/Scene.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/core/Time.h"

namespace engine {
namespace {
Scene* gCurrent = nullptr;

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
  return it == t.hooks.end() ? static_cast<std::uint8_t>(kHookAll) : it->second;
}

Scene::Scene() = default;

Scene::~Scene() {
  Clear(false);
  if (gCurrent == this) gCurrent = nullptr;
}

Scene* Scene::Current() { return gCurrent; }
void Scene::SetCurrent(Scene* scene) { gCurrent = scene; }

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

void Scene::Awaken(Component& c) {
  if (c.awoken_) return;
  c.awoken_ = true;
  c.Awake();
}

void Scene::Enable(Component& c) {
  if (c.live_ || c.destroying_) return;
  c.live_ = true;
  c.OnEnable();
  if (!c.live_) return;  // disabled itself in OnEnable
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
  c.OnDisable();
}

void Scene::Activate(Node& node) {
  if (!node.active_ || node.destroying_) return;
  // Index loops: hooks may add components or children.
  for (std::size_t i = 0; i < node.components_.size(); ++i) {
    Component& c = *node.components_[i];
    Awaken(c);
    if (c.enabled_ && node.ActiveInHierarchy()) Enable(c);
  }
  for (std::size_t i = 0; i < node.children_.size(); ++i) {
    if (node.ActiveInHierarchy()) Activate(*node.children_[i]);
  }
}

void Scene::Deactivate(Node& node, bool stopRoutines) {
  for (std::size_t i = 0; i < node.components_.size(); ++i) {
    Component& c = *node.components_[i];
    Disable(c);
    if (stopRoutines) routines_.StopAll(&c);
  }
  for (std::size_t i = 0; i < node.children_.size(); ++i) {
    Node& child = *node.children_[i];
    if (child.active_) Deactivate(child, stopRoutines);
  }
}

void Scene::AddLive(Component& c) {
  if (c.updateSlot_ >= 0) return;
  Live entry{&c, detail::HooksOf(c), {-1, -1, -1}};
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
  ++iterating_;
  std::vector<Component*>& list = phase_[phase];
  const std::size_t count = list.size();  // components that go live during the pass wait for the next one
  for (std::size_t i = 0; i < count; ++i) {
    if (Component* c = list[i]) call(*c);  // indexed afresh: a hook may grow the list or disable others
  }
  --iterating_;
  Compact();
}

template <class F>
void Scene::ForLive(F&& call) {
  ++iterating_;
  const std::size_t count = live_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (Component* c = live_[i].component) call(*c);
  }
  --iterating_;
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
    c->Start();
    if (c->live_) AddLive(*c);
  }
  startQueue_.clear();
}

void Scene::RunFixedUpdate() {
  ForPhase(kFixedPhase, [](Component& c) { c.FixedUpdate(); });
}

void Scene::RunUpdate() {
  ForPhase(kUpdatePhase, [](Component& c) { c.Update(); });
}

void Scene::RunLateUpdate() {
  ForPhase(kLatePhase, [](Component& c) { c.LateUpdate(); });
}

void Scene::BroadcastPause(bool paused) {
  ForLive([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Scene::BroadcastQuit() {
  ForLive([](Component& c) { c.OnApplicationQuit(); });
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
  for (std::size_t i = 0; i < node.components_.size(); ++i) {
    Component& c = *node.components_[i];
    c.destroying_ = true;
    Disable(c);
    routines_.StopAll(&c);
  }
  for (std::size_t i = 0; i < node.children_.size(); ++i) DestroyHooks(*node.children_[i]);
  for (std::size_t i = 0; i < node.components_.size(); ++i) {
    Component& c = *node.components_[i];
    if (c.awoken_) c.OnDestroy();
  }
}

void Scene::DestroyImmediate(Node& node) {
  if (node.destroying_) return;  // already under way (e.g. asked again from an OnDestroy)
  DestroyHooks(node);
  std::vector<std::unique_ptr<Node>>& list = node.parent_ ? node.parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &node; });
  if (it == list.end()) return;
  std::unique_ptr<Node> owned = std::move(*it);
  list.erase(it);
  owned.reset();
}

void Scene::DestroyImmediate(Component& component) {
  if (component.destroying_) return;
  Node& node = component.GetNode();
  component.destroying_ = true;
  Disable(component);
  routines_.StopAll(&component);
  if (component.awoken_) component.OnDestroy();
  auto it = std::find_if(node.components_.begin(), node.components_.end(),
                         [&](auto& p) { return p.get() == &component; });
  if (it == node.components_.end()) return;
  std::unique_ptr<Component> owned = std::move(*it);
  node.components_.erase(it);
  owned.reset();
}

void Scene::RunDeferredDestroys() {
  const double now = Time::TimeSinceStart();
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    if (it->at <= now) {
      if (it->node) pendingNodes_.push_back(it->node);
      if (it->component) pendingComponents_.push_back(it->component);
      it = delayed_.erase(it);
    } else {
      ++it;
    }
  }
  // OnDestroy hooks may ask for more destroys; those run in this pass too.
  while (!pendingNodes_.empty() || !pendingComponents_.empty()) {
    auto components = std::move(pendingComponents_);
    pendingComponents_.clear();
    for (auto& c : components) {
      if (Component* comp = c.Get()) DestroyImmediate(*comp);
    }
    auto nodes = std::move(pendingNodes_);
    pendingNodes_.clear();
    for (auto& n : nodes) {
      if (Node* node = n.Get()) DestroyImmediate(*node);
    }
  }
  std::erase_if(delayed_, [](const Delayed& d) { return !d.node && !d.component; });
}

void Scene::Clear(bool keepSurvivors) {
  for (std::size_t i = roots_.size(); i-- > 0;) {
    if (i >= roots_.size()) continue;
    Node& root = *roots_[i];
    if (keepSurvivors && root.KeepOnLoad()) continue;
    DestroyImmediate(root);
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
