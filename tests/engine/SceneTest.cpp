#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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
