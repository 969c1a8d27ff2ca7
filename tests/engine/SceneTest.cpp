#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <typeinfo>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

std::vector<std::string> gEvents;

// Records every hook it receives as "<tag>.<hook>".
class Recorder : public Component {
 public:
  explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
  void Awake() override { gEvents.push_back(tag_ + ".Awake"); }
  void OnEnable() override { gEvents.push_back(tag_ + ".OnEnable"); }
  void Start() override { gEvents.push_back(tag_ + ".Start"); }
  void FixedUpdate() override { gEvents.push_back(tag_ + ".FixedUpdate"); }
  void Update() override {
    gEvents.push_back(tag_ + ".Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { gEvents.push_back(tag_ + ".LateUpdate"); }
  void OnDisable() override { gEvents.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { gEvents.push_back(tag_ + ".OnDestroy"); }
  std::function<void()> onUpdate;

 private:
  std::string tag_;
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { gEvents.clear(); }
  App app;
  Scene& scene = app.GetScene();
};

}  // namespace

TEST_F(SceneTest, FrameRunsHooksInEngineOrder) {
  Node& n = scene.CreateNode("a");
  auto& r = n.AddComponent<Recorder>("a");
  r.StartRoutine([]() -> Routine {
    for (;;) {
      co_await NextFrame{};
      gEvents.push_back("routine");
      co_await EndOfFrame{};
      gEvents.push_back("endOfFrame");
    }
  }());
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  gEvents.clear();
  app.Step(0.02f);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "routine", "a.LateUpdate",
                                               "endOfFrame"}));
  gEvents.clear();
  app.Step(0.01f);  // shorter than the fixed step: no FixedUpdate this frame
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a.Update", "routine", "a.LateUpdate", "endOfFrame"}));
}

TEST_F(SceneTest, DeferredDestroyWaitsForFrameEndImmediateDoesNot) {
  Node& deferred = scene.CreateNode("deferred");
  deferred.AddComponent<Recorder>("d");
  Node& immediate = scene.CreateNode("immediate");
  auto& child = scene.CreateNode("child", &immediate).AddComponent<Recorder>("c");
  Ref<Node> deferredRef(deferred), immediateRef(immediate);
  Ref<Recorder> childRef(child);

  auto& driver = scene.CreateNode("driver").AddComponent<Recorder>("driver");
  bool seenDuringFrame = false;
  driver.onUpdate = [&] {
    if (!deferredRef) return;
    Destroy(*deferredRef);
    seenDuringFrame = static_cast<bool>(deferredRef);  // still there until the frame ends
  };
  app.Step(0.016f);
  EXPECT_TRUE(seenDuringFrame);
  EXPECT_FALSE(deferredRef);

  gEvents.clear();
  DestroyImmediate(*immediateRef);
  EXPECT_FALSE(immediateRef);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy"}));
}

// An interface that components implement, as the game's declare for the screens above it.
class Greeter {
 public:
  virtual ~Greeter() = default;
  virtual std::string Greet() const = 0;
};
class GreeterComponent : public Component, public Greeter {
 public:
  std::string Greet() const override { return "hello"; }
};
class PlainGreeter : public Greeter {
 public:
  std::string Greet() const override { return "plain"; }
};

TEST_F(SceneTest, ARefToAnInterfaceReadsEmptyOnceItsComponentIsDestroyed) {
  Node& node = scene.CreateNode("greeter");
  Ref<Greeter> greeter(&node.AddComponent<GreeterComponent>());
  ASSERT_TRUE(greeter);
  EXPECT_EQ(greeter->Greet(), "hello");
  Destroy(node);
  app.Step(0.016f);
  EXPECT_FALSE(greeter);
  EXPECT_EQ(greeter.Get(), nullptr);

  PlainGreeter plain;  // not a scene object: nothing to watch
  EXPECT_THROW(Ref<Greeter>{&plain}, std::bad_cast);
}

TEST_F(SceneTest, DelayedDestroyUsesScaledTime) {
  Ref<Node> n(scene.CreateNode("n"));
  Destroy(*n, 1.0f);
  Time::SetTimeScale(0.5f);
  app.Run(10, 0.1f);  // 0.5 s of game time
  EXPECT_TRUE(n);
  app.Run(11, 0.1f);
  EXPECT_FALSE(n);
}

TEST_F(SceneTest, ComponentMadeMidFrameStartsBeforeItsFirstUpdate) {
  Time::SetFixedDeltaTime(100.f);  // keep fixed steps out of the trace
  auto& spawner = scene.CreateNode("spawner").AddComponent<Recorder>("s");
  app.Step(0.016f);
  spawner.onUpdate = [&] {
    spawner.onUpdate = nullptr;
    scene.CreateNode("late").AddComponent<Recorder>("late");
  };
  gEvents.clear();
  app.Step(0.016f);
  // Made during Update: awake and enabled at once, no Update in the frame it was made.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"s.Update", "late.Awake", "late.OnEnable", "s.LateUpdate"}));
  gEvents.clear();
  app.Step(0.016f);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"late.Start", "s.Update", "late.Update", "s.LateUpdate",
                                               "late.LateUpdate"}));
}

TEST_F(SceneTest, ActiveFlagsRunEnableAndDisableDownTheTree) {
  Node& parent = scene.CreateNode("p");
  Node& child = scene.CreateNode("c", &parent);
  child.AddComponent<Recorder>("c");
  Node& hidden = scene.CreateNode("h", &parent);
  hidden.SetActive(false);
  hidden.AddComponent<Recorder>("h");  // inactive: no Awake yet
  gEvents.clear();

  parent.SetActive(false);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"c.OnDisable"}));
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_TRUE(child.ActiveSelf());
  gEvents.clear();
  parent.SetActive(true);
  hidden.SetActive(true);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"c.OnEnable", "h.Awake", "h.OnEnable"}));

  auto* comp = child.GetComponent<Recorder>();
  gEvents.clear();
  comp->SetEnabled(false);
  comp->SetEnabled(true);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));
}

TEST_F(SceneTest, LooksUpComponentsOnNodeChildrenAndParents) {
  struct Marker : Component {};
  Node& root = scene.CreateNode("root");
  Node& mid = scene.CreateNode("mid", &root);
  Node& leaf = scene.CreateNode("leaf", &mid);
  auto& rootRec = root.AddComponent<Recorder>("r");
  auto& leafMarker = leaf.AddComponent<Marker>();
  EXPECT_EQ(leaf.GetComponentInParent<Recorder>(), &rootRec);
  EXPECT_EQ(root.GetComponentInChildren<Marker>(), &leafMarker);
  mid.SetActive(false);
  EXPECT_EQ(root.GetComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(root.GetComponentInChildren<Marker>(true), &leafMarker);
  EXPECT_EQ(scene.Find("root/mid/leaf"), &leaf);
  EXPECT_EQ(scene.Find("leaf"), &leaf);
  EXPECT_EQ(root.GetComponentsInChildren<Component>(true).size(), 2u);
}

// Lookups by type remember recent answers per class: asked about more classes than it keeps,
// in changing order, through bases and derived classes, every answer stays right.
TEST_F(SceneTest, LookupsByTypeStayRightOverManyClasses) {
  struct Base : Component {};
  struct A : Base {};
  struct B : Base {};
  struct C : Component {};
  struct D : C {};
  struct E : Component {};
  struct F : Component {};
  Node& n = scene.CreateNode("n");
  A& a = n.AddComponent<A>();
  B& b = n.AddComponent<B>();
  D& d = n.AddComponent<D>();
  E& e = n.AddComponent<E>();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(n.GetComponent<Base>(), &a);
    EXPECT_EQ(n.GetComponent<B>(), &b);
    EXPECT_EQ(n.GetComponent<C>(), &d);
    EXPECT_EQ(n.GetComponent<F>(), nullptr);
    EXPECT_EQ(n.GetComponent<E>(), &e);
    EXPECT_EQ(n.GetComponents<Base>(), (std::vector<Base*>{&a, &b}));
    EXPECT_EQ(n.GetComponent<D>(), &d);
    EXPECT_EQ(n.GetComponentsInChildren<Component>().size(), 4u);
  }
}

namespace {
template <int I>
struct Numbered : Component {};
// Each of `count` nodes holds one Numbered<I>; every lookup of every class on every node, twice.
template <int... I>
void ExpectEachClassFoundOnlyOnItsNode(Scene& scene, std::integer_sequence<int, I...>) {
  std::vector<Node*> nodes;
  (nodes.push_back(&scene.CreateNode("n" + std::to_string(I))), ...);
  (nodes[I]->AddComponent<Numbered<I>>(), ...);
  for (int round = 0; round < 2; ++round) {
    for (int at = 0; at < static_cast<int>(nodes.size()); ++at) {
      const Node& n = *nodes[static_cast<std::size_t>(at)];
      ([&] { EXPECT_EQ(n.GetComponent<Numbered<I>>() != nullptr, at == I) << "class " << I << " on node " << at; }(),
       ...);
    }
  }
}
}  // namespace

// Far more classes than the lookups keep answers for: answers that share a place stay right.
TEST_F(SceneTest, LookupsByTypeStayRightOverMoreClassesThanTheyRemember) {
  ExpectEachClassFoundOnlyOnItsNode(scene, std::make_integer_sequence<int, 40>{});
}

TEST_F(SceneTest, WorldTransformsComposeThroughTheHierarchy) {
  Node& parent = scene.CreateNode("p");
  parent.SetLocalPosition({10, 0, 0});
  parent.SetLocalRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
  parent.SetLocalScale({2, 2, 2});
  Node& child = scene.CreateNode("c", &parent);
  child.SetLocalPosition({0, 0, 1});
  // Parent's +z points along world +x after a 90 degree turn about y.
  glm::vec3 world = child.Position();
  EXPECT_NEAR(world.x, 12.f, 1e-4f);
  EXPECT_NEAR(world.z, 0.f, 1e-4f);
  child.SetPosition({10, 5, 0});
  EXPECT_NEAR(child.Position().y, 5.f, 1e-4f);
  glm::vec3 local = parent.InverseTransformPoint(child.Position());
  EXPECT_NEAR(glm::length(local - child.LocalPosition()), 0.f, 1e-4f);
  child.SetParent(nullptr, true);
  EXPECT_NEAR(child.Position().y, 5.f, 1e-4f);
  EXPECT_NEAR(child.LocalScale().x, 2.f, 1e-4f);
}

TEST_F(SceneTest, ABatchDestroyWhoseHookDestroysAnEarlierNodesParentAtOnce) {
  struct Killer : Component {
    Node* victim = nullptr;
    void OnDestroy() override { DestroyImmediate(*victim); }
  };
  Node& keep = scene.CreateNode("keep");
  Node& parent = scene.CreateNode("parent", &keep);
  parent.AddComponent<Recorder>("parent");
  Node& early = scene.CreateNode("early", &parent);
  early.AddComponent<Recorder>("early");
  Node& late = scene.CreateNode("late", &keep);
  late.AddComponent<Killer>().victim = &parent;
  const Ref<Node> e(&early), p(&parent), l(&late);
  Destroy(early);
  Destroy(late);
  app.Step(0.f);
  EXPECT_FALSE(e);
  EXPECT_FALSE(p);
  EXPECT_FALSE(l);
  EXPECT_EQ(keep.ChildCount(), 0u);
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "early.OnDestroy"), 1);
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "parent.OnDestroy"), 1);
  app.Step(0.f);
}

TEST_F(SceneTest, DelayedDestroysOverManyFramesEachGoAtTheirTime) {
  // More at once than the lists start with, asked for over several frames, in two waves: each
  // goes at its own time, and the second wave (reusing the lists) as the first did.
  for (int wave = 0; wave < 2; ++wave) {
    std::vector<Ref<Node>> nodes;
    std::vector<double> at;
    for (int frame = 0; frame < 10; ++frame) {
      for (int i = 0; i < 12; ++i) {
        Node& n = scene.CreateNode("n" + std::to_string(frame) + "_" + std::to_string(i));
        scene.CreateNode("child", &n);
        const float delay = 0.05f * static_cast<float>(1 + (i * 7 + frame) % 9);
        Destroy(n, delay);
        nodes.emplace_back(n);
        at.push_back(Time::TimeSinceStart() + delay);
      }
      app.Step(0.02f);
    }
    for (int frame = 0; frame < 40; ++frame) {
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Due by the end of a frame whose time has reached it; still there a frame before.
        if (Time::TimeSinceStart() >= at[i] + 1e-6) EXPECT_FALSE(nodes[i]) << i;
        if (Time::TimeSinceStart() + 1e-6 < at[i]) EXPECT_TRUE(nodes[i]) << i;
      }
      app.Step(0.02f);
    }
    for (const Ref<Node>& n : nodes) EXPECT_FALSE(n);
    EXPECT_TRUE(scene.Roots().empty());
  }
}

TEST_F(SceneTest, DestroyOfWideTreesWhoseHooksDestroyOtherWideTreesRunsEveryHookOnce) {
  // Nodes with more children and components than fit the short snapshots, and hooks that
  // destroy other such trees at once and ask for more deferred destroys, in the middle of a pass.
  struct Chain : Component {
    Node* now = nullptr;    // destroyed at once from OnDisable
    Node* later = nullptr;  // asked for from OnDestroy, in the same pass
    void OnDisable() override {
      if (Node* n = std::exchange(now, nullptr)) DestroyImmediate(*n);
    }
    void OnDestroy() override {
      if (Node* n = std::exchange(later, nullptr)) Destroy(*n);
    }
  };
  const auto wide = [&](const std::string& name) -> Node& {
    Node& root = scene.CreateNode(name);
    for (int i = 0; i < 6; ++i) root.AddComponent<Recorder>(name + ".c" + std::to_string(i));
    for (int i = 0; i < 40; ++i) {
      Node& child = scene.CreateNode(name + ".k" + std::to_string(i), &root);
      for (int j = 0; j < 5; ++j) child.AddComponent<Recorder>(name + ".k" + std::to_string(i) + "." + std::to_string(j));
    }
    return root;
  };
  for (int round = 0; round < 3; ++round) {
    gEvents.clear();
    const std::string r = "r" + std::to_string(round);
    Node& a = wide(r + "a");
    Node& b = wide(r + "b");
    Node& c = wide(r + "c");
    auto& chain = a.Child(17).AddComponent<Chain>();
    chain.now = &b;
    chain.later = &c;
    const Ref<Node> ra(a), rb(b), rc(c);
    app.Step(0.02f);
    gEvents.clear();
    Destroy(a);
    app.Step(0.02f);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rc);
    EXPECT_TRUE(scene.Roots().empty());
    const auto count = [](const std::string& e) { return std::count(gEvents.begin(), gEvents.end(), e); };
    for (const std::string& t : {r + "a", r + "b", r + "c"}) {
      EXPECT_EQ(count(t + ".c5.OnDisable"), 1) << t;
      EXPECT_EQ(count(t + ".c5.OnDestroy"), 1) << t;
      EXPECT_EQ(count(t + ".k39.4.OnDisable"), 1) << t;
      EXPECT_EQ(count(t + ".k39.4.OnDestroy"), 1) << t;
    }
    // Every recorder of the three trees: one OnDisable and one OnDestroy each.
    const auto ending = [](const std::string& suffix) {
      return std::count_if(gEvents.begin(), gEvents.end(), [&](const std::string& e) {
        return e.size() > suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0;
      });
    };
    EXPECT_EQ(ending(".OnDisable"), 3 * (6 + 40 * 5));
    EXPECT_EQ(ending(".OnDestroy"), 3 * (6 + 40 * 5));
  }
}

namespace {
// Counts its per-frame hooks.
class HookTicker : public Component {
 public:
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
  void LateUpdate() override { ++late; }
  int fixed = 0, updates = 0, late = 0;
};
}  // namespace

// Scenes start with room for the components earlier scenes had; a scene that goes past it
// (and one after it) still calls each live component's hooks once a frame, destroyed ones never.
TEST(SceneListsTest, ComponentsPastTheListsRoomEachGetTheirHooksOncePerFrame) {
  for (int round = 0; round < 2; ++round) {
    App app;
    Scene& scene = app.GetScene();
    constexpr int kCount = 2000;
    std::vector<HookTicker*> tickers;
    for (int i = 0; i < kCount; ++i) tickers.push_back(&scene.CreateNode("t").AddComponent<HookTicker>());
    app.Step(0.02f);
    EXPECT_EQ(scene.LiveCount(), static_cast<std::size_t>(kCount));
    for (HookTicker* t : tickers) ASSERT_EQ(t->updates, 1);
    for (int i = 0; i < kCount; i += 2) scene.Destroy(tickers[static_cast<std::size_t>(i)]->GetNode());
    app.Step(0.02f);  // the destroys take effect at its end
    // More than before: they join the lists in the next frame's start pass.
    for (int i = 0; i < kCount / 2; ++i) tickers.push_back(&scene.CreateNode("u").AddComponent<HookTicker>());
    app.Step(0.02f);
    EXPECT_EQ(scene.LiveCount(), static_cast<std::size_t>(kCount));
    for (std::size_t i = 0; i < tickers.size(); ++i) {
      if (i < static_cast<std::size_t>(kCount) && i % 2 == 0) continue;  // destroyed
      const int frames = i < static_cast<std::size_t>(kCount) ? 3 : 1;
      ASSERT_EQ(tickers[i]->updates, frames) << "component " << i << " in round " << round;
      ASSERT_EQ(tickers[i]->late, frames);
      ASSERT_EQ(tickers[i]->fixed, frames);
    }
  }
}

// Awake and OnEnable hooks that destroy, at once, objects the activation has yet to reach: a
// later component, a later sibling node, and the whole tree from one of its last nodes. What
// was destroyed before its turn gets no hook; the rest get theirs once; nothing is read after it
// is gone (the sanitizer build checks).
TEST_F(SceneTest, ActivationStepsOverWhatItsHooksDestroyAtOnce) {
  struct Scripted : Component {
    std::string tag;
    std::function<void()> awake, enable;
    void Awake() override {
      gEvents.push_back(tag + ".Awake");
      if (awake) awake();
    }
    void OnEnable() override {
      gEvents.push_back(tag + ".OnEnable");
      if (enable) enable();
    }
    void OnDestroy() override { gEvents.push_back(tag + ".OnDestroy"); }
  };
  Node& root = scene.CreateNode("root");
  root.SetActive(false);  // filled in while inactive, then activated as a whole
  auto add = [](Node& node, const char* tag) -> Scripted& {
    Scripted& s = node.AddComponent<Scripted>();
    s.tag = tag;
    return s;
  };
  Scripted& a = add(root, "a");
  Scripted& b = add(root, "b");
  add(root, "c");
  Node& n1 = scene.CreateNode("n1", &root);
  Node& n2 = scene.CreateNode("n2", &root);
  Node& n3 = scene.CreateNode("n3", &root);
  Node& n4 = scene.CreateNode("n4", &root);
  add(n1, "d").awake = [&n2] { DestroyImmediate(n2); };
  add(n2, "e");
  add(n3, "f").enable = [&root] { DestroyImmediate(root); };
  add(n4, "g");
  a.awake = [&b] { DestroyImmediate(b); };
  const Ref<Node> watch(&root);

  root.SetActive(true);

  EXPECT_FALSE(watch);
  EXPECT_EQ(scene.Roots().size(), 0u);
  auto count = [](const std::string& event) { return std::count(gEvents.begin(), gEvents.end(), event); };
  for (const char* tag : {"a", "c", "d", "f"}) {
    for (const char* hook : {".Awake", ".OnEnable", ".OnDestroy"}) {
      EXPECT_EQ(count(std::string(tag) + hook), 1) << tag << hook;
    }
  }
  for (const char* tag : {"b", "e", "g"}) {
    for (const char* hook : {".Awake", ".OnEnable", ".OnDestroy"}) {
      EXPECT_EQ(count(std::string(tag) + hook), 0) << tag << hook;
    }
  }
  app.Step(0.f);
}
