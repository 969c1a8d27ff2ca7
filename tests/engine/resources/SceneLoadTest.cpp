/*
 * Checks that a scene change waits for the end of the frame, keeps the nodes marked to survive,
 * and leaves the current scene in place if the new one cannot be loaded. SceneManager::Load only
 * notes the request and app.Step carries it out. Ref handles show which nodes are still alive, and
 * the hook order in Events shows when old ones go and new ones wake.
 */
#include <gtest/gtest.h>

#include "Fixture.h"
#include "engine/core/SceneManager.h"

using namespace engine;
using namespace restest;

namespace {

class SceneLoadTest : public ResourcesFixture {};

TEST_F(SceneLoadTest, LoadAtFrameEndRebuildsSceneAndKeepsSurvivors) {
  Node& survivor = scene.CreateNode("Host");
  survivor.SetKeepOnLoad(true);
  survivor.AddComponent<Probe>();
  Node& old = scene.CreateNode("Old");
  old.AddComponent<Probe>();
  // A Ref turns empty when its node is destroyed, so it can be tested after the load, when the
  // plain reference to the old node no longer may be used.
  Ref<Node> survivorRef(survivor), oldRef(old);

  // Asked for during a frame, carried out at its end.
  auto& driver = scene.CreateNode("Driver").AddComponent<Probe>();
  // Keep this lambda free of captures: the closure is a temporary that is gone after this
  // statement, while the routine resumes later, inside Step.
  driver.StartRoutine([]() -> Routine {
    co_await NextFrame{};
    SceneManager::Load("TestLevel");
  }());
  // Drops the Awake and OnEnable entries of the nodes set up above.
  Events().clear();
  app.Step(0.02f);
  EXPECT_FALSE(SceneManager::LoadPending());
  EXPECT_EQ(SceneManager::ActiveSceneName(), "TestLevel");
  EXPECT_FALSE(oldRef);
  EXPECT_EQ(survivorRef.Get(), &survivor);
  ASSERT_EQ(scene.Roots().size(), 3u);
  EXPECT_EQ(scene.Roots()[0].get(), &survivor);
  EXPECT_EQ(scene.Roots()[1]->Name(), "Boot");
  EXPECT_EQ(scene.Roots()[2]->Name(), "Canvas");

  // Old nodes went before the new ones woke; every new root was in the scene when Awake ran.
  std::vector<std::string> expected = {"Host.Start", "Old.Start", "Driver.Start", "Driver.OnDestroy", "Old.OnDestroy",
                                       "Boot.Awake",   "Boot.OnEnable", "Top.Awake", "Top.OnEnable", "Item.Awake",
                                       "Item.OnEnable", "Gem.Awake", "Gem.OnEnable"};
  // Driver goes before Old, the reverse of their creation, and Host has no OnDestroy.
  EXPECT_EQ(Events(), expected);

  Node* boot = scene.Find("Boot");
  auto* linker = boot->GetComponent<Linker>();
  ASSERT_NE(linker, nullptr);
  EXPECT_EQ(linker->target.Get(), scene.Find("Canvas/Top")) << "scene references start at a root's name";
  EXPECT_EQ(linker->probe.Get(), scene.Find("Canvas/Top")->GetComponent<Probe>());
  ASSERT_NE(scene.Find("Canvas/Item/Gem"), nullptr);

  // Loading again builds a fresh copy and keeps the survivor once more.
  Ref<Node> firstBoot(boot);
  SceneManager::Load("TestLevel");
  EXPECT_TRUE(firstBoot) << "nothing happens before the frame ends";
  app.Step(0.02f);
  EXPECT_FALSE(firstBoot);
  EXPECT_EQ(survivorRef.Get(), &survivor);
  EXPECT_EQ(scene.Roots().size(), 3u);
}

TEST_F(SceneLoadTest, MissingOrBadSceneLeavesTheCurrentOneAlone) {
  Write("Scenes/Broken.json", R"({"nodes": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  Node& keep = scene.CreateNode("Keep");
  Ref<Node> keepRef(keep);
  // "Broken" comes last because the log is cleared in each round and its message is checked after
  // the loop.
  for (const char* name : {"Nowhere", "Broken"}) {
    SCOPED_TRACE(name);
    logs.Clear();
    SceneManager::Load(name);
    app.Step(0.02f);
    EXPECT_TRUE(keepRef);
    EXPECT_EQ(scene.Roots().size(), 1u);
    EXPECT_NE(SceneManager::ActiveSceneName(), name);
  }
  EXPECT_TRUE(logs.Has(log::Level::Error,
                       "Scene \"Broken\" not loaded: Scenes/Broken.json: X: components[0]: unknown component type \"Nope\""));
  logs.Clear();
  // LoadNow answers at once, without a frame step.
  EXPECT_FALSE(SceneManager::LoadNow(scene, "Nowhere"));
  EXPECT_TRUE(logs.Has(log::Level::Error, "Scene \"Nowhere\" not loaded: Scenes/Nowhere.json not found"));
}

}  // namespace
