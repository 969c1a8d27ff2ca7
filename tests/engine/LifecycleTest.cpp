// Hooks that destroy their own node, hooks and routines that throw, and moves of detached nodes.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

using namespace engine;

namespace {

// The hooks an Actor can act from. Pause and Quit stand for OnApplicationPause and
// OnApplicationQuit, and HookName gives those longer names because the log uses them.
enum class Hook { Awake, OnEnable, Start, FixedUpdate, Update, LateUpdate, OnDisable, OnDestroy, Pause, Quit };

const char* HookName(Hook h) {
  switch (h) {
    case Hook::Awake: return "Awake";
    case Hook::OnEnable: return "OnEnable";
    case Hook::Start: return "Start";
    case Hook::FixedUpdate: return "FixedUpdate";
    case Hook::Update: return "Update";
    case Hook::LateUpdate: return "LateUpdate";
    case Hook::OnDisable: return "OnDisable";
    case Hook::OnDestroy: return "OnDestroy";
    case Hook::Pause: return "OnApplicationPause";
    case Hook::Quit: return "OnApplicationQuit";
  }
  return "?";
}

// Runs `action` from one chosen hook, then writes to its own members (a use after free under ASan
// if the action freed it).
class Actor : public Component {
 public:
  Actor(Hook hook, std::function<void(Actor&)> action) : hook_(hook), action_(std::move(action)) {}
  const char* TypeName() const override { return "Actor"; }
  void Awake() override { Run(Hook::Awake); }
  void OnEnable() override { Run(Hook::OnEnable); }
  void Start() override { Run(Hook::Start); }
  void FixedUpdate() override { Run(Hook::FixedUpdate); }
  void Update() override { Run(Hook::Update); }
  void LateUpdate() override { Run(Hook::LateUpdate); }
  void OnDisable() override { Run(Hook::OnDisable); }
  void OnDestroy() override { Run(Hook::OnDestroy); }
  void OnApplicationPause(bool) override { Run(Hook::Pause); }
  void OnApplicationQuit() override { Run(Hook::Quit); }
  int ran = 0;

 private:
  void Run(Hook h) {
    // The other hooks still reach the Actor but do nothing, so each test has a single point of
    // trouble.
    if (h != hook_) return;
    action_(*this);
    // Comes after the action, so an action that throws is not counted, and one that destroys the
    // Actor makes this write land in a dead component.
    ++ran;
  }
  Hook hook_;
  std::function<void(Actor&)> action_;
};

// Counts the hooks it gets.
class Counter : public Component {
 public:
  void Awake() override { ++awake; }
  void OnEnable() override { ++enabled; }
  void Update() override { ++updates; }
  void LateUpdate() override { ++lateUpdates; }
  int awake = 0, enabled = 0, updates = 0, lateUpdates = 0;
};

// The order of the members matters: `scene` is bound from `app`, so `app` must come first, and
// `logs` is destroyed before `app`.
class LifecycleTest : public ::testing::Test {
 protected:
  App app;
  Scene& scene = app.GetScene();
  log::Capture logs;
};

}  // namespace

TEST_F(LifecycleTest, HookThatDestroysItsOwnNodeAtOnceLeavesTheRestWhole) {
  // The hooks that one activation followed by one step reaches: Awake and OnEnable in SetActive,
  // the others in Step.
  const Hook hooks[] = {Hook::Awake, Hook::OnEnable, Hook::Start, Hook::FixedUpdate, Hook::Update, Hook::LateUpdate};
  for (Hook h : hooks) {
    SCOPED_TRACE(HookName(h));
    Node& group = scene.CreateNode("Group");
    group.SetActive(false);  // woken all at once below, as an instantiated prefab is
    Node& a = scene.CreateNode("A", &group);
    Actor& actor = a.AddComponent<Actor>(h, [](Actor& self) { DestroyImmediate(self.GetNode()); });
    Node& b = scene.CreateNode("B", &group);
    Counter& next = b.AddComponent<Counter>();
    // A Ref turns false once its target is destroyed, so it can be asked where the plain reference
    // must no longer be used.
    Ref<Node> aRef(&a);
    Ref<Actor> actorRef(&actor);

    // For Awake and OnEnable, A goes away while the group is still waking its children. B then
    // moves from index 1 to 0, and a plain index loop would step over it.
    group.SetActive(true);
    app.Step(0.02f);

    EXPECT_FALSE(aRef);
    EXPECT_FALSE(actorRef);
    EXPECT_EQ(group.ChildCount(), 1u);
    EXPECT_EQ(next.awake, 1) << "the next sibling is woken";
    EXPECT_EQ(next.enabled, 1);
    EXPECT_EQ(next.updates, 1) << "the frame goes on";
    // Each pass clears its own group, so the next hook starts with an empty scene.
    DestroyImmediate(group);
  }
}

TEST_F(LifecycleTest, AddComponentWhoseHookDestroysTheNodeReturnsAReadableDeadComponent) {
  for (Hook h : {Hook::Awake, Hook::OnEnable}) {
    SCOPED_TRACE(HookName(h));
    Node& n = scene.CreateNode("Host");
    Ref<Node> nodeRef(&n);
    // The node is active, so Awake and OnEnable run inside AddComponent. The component is dead
    // before the call returns, yet the reference it returns must still point to memory that can be
    // read.
    Actor& actor = n.AddComponent<Actor>(h, [](Actor& self) { DestroyImmediate(self.GetNode()); });
    EXPECT_EQ(actor.ran, 1);  // readable until the frame ends
    // A Ref made from a dead component is empty from the start, though its memory is still there.
    EXPECT_FALSE(Ref<Actor>(&actor));
    EXPECT_FALSE(nodeRef);
    app.Step(0.02f);  // frees it
    EXPECT_TRUE(scene.Roots().empty());
  }
}

TEST_F(LifecycleTest, HookThatDestroysItsOwnComponentDoesNotSkipTheNextOne) {
  Node& n = scene.CreateNode("Host");
  n.SetActive(false);
  // The node is inactive, so the hook waits until both components are attached. Removing the first
  // during Awake then shifts the Counter from slot 0 + 1 to slot 0 in the middle of the wake-up.
  n.AddComponent<Actor>(Hook::Awake, [](Actor& self) { DestroyImmediate(self); });
  Counter& after = n.AddComponent<Counter>();
  n.SetActive(true);
  EXPECT_EQ(after.awake, 1);
  EXPECT_EQ(after.enabled, 1);
  EXPECT_EQ(n.Components().size(), 1u);
}

TEST_F(LifecycleTest, RoutineThatDestroysItsOwnerNodeMayGoOnReadingItsComponent) {
  Node& n = scene.CreateNode("Host");
  Counter& c = n.AddComponent<Counter>();
  int seen = -1;
  // The lambda takes its data as parameters, which the coroutine keeps in its own frame. Captures
  // would live in the temporary lambda, which is gone before the routine resumes.
  c.StartRoutine([](Counter& self, int& out) -> Routine {
    co_await NextFrame{};
    DestroyImmediate(self.GetNode());
    out = self.updates;  // still readable: freed at the end of the frame
  }(c, seen));
  app.Step(0.02f);
  // The value 1 shows that the routine resumed after this frame's Update. The -1 set at first
  // would mean that it never got so far.
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(scene.Roots().empty());
}

TEST_F(LifecycleTest, ThrowingHookIsLoggedWithItsNodeAndTheFrameGoesOn) {
  const Hook hooks[] = {Hook::Awake,     Hook::OnEnable,  Hook::Start,     Hook::FixedUpdate, Hook::Update,
                        Hook::LateUpdate, Hook::OnDisable, Hook::OnDestroy, Hook::Pause,       Hook::Quit};
  for (Hook h : hooks) {
    SCOPED_TRACE(HookName(h));
    // Each hook is judged by its own log lines, not by those of earlier passes.
    logs.Clear();
    Node& root = scene.CreateNode("Root");
    Node& a = scene.CreateNode("A", &root);
    a.AddComponent<Actor>(h, [](Actor&) { throw std::runtime_error("boom"); });
    Node& b = scene.CreateNode("B", &root);
    Counter& other = b.AddComponent<Counter>();

    app.Step(0.02f);  // Start, one fixed step, Update, LateUpdate
    app.Pause(true);
    // The app has to go on stepping after Quit, since this pass and the later ones still need
    // frames.
    app.Quit();
    a.SetActive(false);  // OnDisable
    DestroyImmediate(a);  // OnDestroy

    // For Hook::Pause this reads: OnApplicationPause of Actor on "Root/A" failed: boom. The path
    // shows that the node was still in its place when the failure was logged, also for OnDestroy.
    const std::string line = std::string(HookName(h)) + " of Actor on \"Root/A\" failed: boom";
    EXPECT_TRUE(logs.Has(log::Level::Error, line)) << line;
    EXPECT_EQ(other.updates, 1);
    EXPECT_EQ(other.lateUpdates, 1);

    // The update lists were left consistent: a removal is compacted and the next frame runs.
    DestroyImmediate(b);
    app.Step(0.02f);
    // Root still exists here, so the count does not include a node without components.
    EXPECT_EQ(scene.LiveCount(), 0u);
    DestroyImmediate(root);
  }
}

TEST_F(LifecycleTest, ThrowingTweenCallbackEndsOnlyItsTween) {
  Node& n = scene.CreateNode("Moved");
  Counter& owner = n.AddComponent<Counter>();
  (void)owner;
  bool otherDone = false;
  // Both tweens last 0.01 s, so the one step of 0.02 s completes them together. The throwing
  // callback was registered first and must not keep the second from running.
  Tweens::LocalMove(n, glm::vec3(1.f), 0.01f).OnComplete([] { throw std::runtime_error("bad callback"); });
  Tweens::Scale(n, glm::vec3(2.f), 0.01f).OnComplete([&] { otherDone = true; });
  app.Step(0.02f);
  EXPECT_TRUE(otherDone);
  EXPECT_TRUE(logs.Has(log::Level::Error, "Tween failed: bad callback"));
  EXPECT_TRUE(TweenSystem::Running().empty()) << "the list is compacted after a throw";
}

namespace {

// Fails after one frame, when whoever awaits it is already suspended. The exception must therefore
// travel through the resumed awaiter, not through the first call.
Routine Throws(const char* what) {
  co_await NextFrame{};
  throw std::runtime_error(what);
}

Routine CatchesChild(std::string& seen) {
  try {
    co_await Throws("child failed");
    // Reached only if the child's exception got lost on the way.
    seen = "resumed as if it had succeeded";
  } catch (const std::exception& e) {
    seen = e.what();
  }
}

// Has no handler, so the child's failure becomes its own and ends it at the co_await.
Routine AwaitsChild(int& after) {
  co_await Throws("deep failure");
  ++after;  // never reached
}

// Waits for a routine that was started on its own, not for a child, and gets that routine's
// failure at the co_await.
Routine AwaitsHandle(RoutineHandle other, std::string& seen) {
  try {
    co_await other;
    seen = "ok";
  } catch (const std::exception& e) {
    seen = e.what();
  }
}

Routine Ticks(int& ticks) {
  for (;;) {
    co_await NextFrame{};
    ++ticks;
  }
}

}  // namespace

TEST_F(LifecycleTest, RoutineFailuresReachTheirAwaiterOrTheLog) {
  Node& n = scene.CreateNode("Host");
  Counter& host = n.AddComponent<Counter>();
  std::string caught;
  int after = 0;
  int ticks = 0;
  host.StartRoutine(CatchesChild(caught));
  RoutineHandle failing = host.StartRoutine(AwaitsChild(after), "attack");
  std::string handleSeen;
  host.StartRoutine(AwaitsHandle(failing, handleSeen));
  host.StartRoutine(Ticks(ticks));
  app.Run(3, 0.02f);

  EXPECT_EQ(caught, "child failed");
  // The line after the failed co_await did not run.
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(failing.Failed());
  EXPECT_EQ(handleSeen, "deep failure");
  // The name given to StartRoutine appears in the line. Counter has no TypeName of its own and is
  // logged as "component", whereas an Actor is logged by name.
  EXPECT_TRUE(logs.Has(log::Level::Error, "Routine \"attack\" of component on \"Host\" failed: deep failure"));
  EXPECT_EQ(logs.Count(log::Level::Error), 1u) << "a caught failure is not logged; an uncaught one once";
  // Three frames give three ticks, so StartRoutine had already run the routine to its first
  // co_await.
  EXPECT_EQ(ticks, 3) << "other routines go on";
}

TEST_F(LifecycleTest, ThrowingWaitConditionEndsItsRoutine) {
  Node& n = scene.CreateNode("Host");
  Counter& host = n.AddComponent<Counter>();
  int ticks = 0;
  RoutineHandle h = host.StartRoutine([]() -> Routine {
    // The exception comes from the condition, not from the routine's body, but must end the
    // routine in the same way.
    co_await WaitUntil{[]() -> bool { throw std::runtime_error("bad predicate"); }};
  }());
  host.StartRoutine(Ticks(ticks));
  app.Run(2, 0.02f);
  EXPECT_TRUE(h.Failed());
  EXPECT_FALSE(h.Running());
  EXPECT_TRUE(logs.Contains("failed: bad predicate"));
  EXPECT_EQ(ticks, 2);
}

TEST_F(LifecycleTest, MovesOfNodesInADetachedTree) {
  // A built prefab is a detached tree: Root with children Left and Right.
  Prefab prefab("Test/Tree", "Test/Tree.json",
                nlohmann::json::parse(R"({"name": "Root", "children": [{"name": "Left"}, {"name": "Right"}]})"));
  // The caller owns the tree through this pointer, and no scene knows its nodes yet.
  std::unique_ptr<Node> tree = prefab.Build();
  Node& left = tree->Child(0);
  Node& right = tree->Child(1);

  left.SetParent(nullptr);  // no owner to go to: refused, not a null dereference
  EXPECT_EQ(left.Parent(), tree.get());
  EXPECT_TRUE(logs.Contains("\"Root/Left\" not moved"));

  // Right now holds Left, so the later move of Right takes Left into the scene as well.
  left.SetParent(&right);  // inside the detached tree: fine
  EXPECT_EQ(left.Parent(), &right);

  Node& inScene = scene.CreateNode("InScene");
  inScene.SetParent(tree.get());  // a scene node does not leave for a detached tree
  EXPECT_EQ(inScene.Parent(), nullptr);

  // A detached node moved under a scene node joins the scene, keeping its world pose if asked.
  inScene.SetLocalPosition({5.f, 0.f, 0.f});
  right.SetLocalPosition({1.f, 2.f, 3.f});
  // With the world pose kept, the local position has to change: under a parent at x = 5, a world x
  // of 1 means a local x of -4.
  right.SetParent(&inScene, true);
  EXPECT_EQ(right.GetScene(), &scene);
  EXPECT_EQ(left.GetScene(), &scene);
  EXPECT_EQ(right.Parent(), &inScene);
  EXPECT_EQ(right.Position(), glm::vec3(1.f, 2.f, 3.f));
  // Both children have left, so `tree` now owns just its root, and destroying it does not touch
  // the nodes in the scene.
  EXPECT_EQ(tree->ChildCount(), 0u);
}
