// The frame loop calls each per-frame hook only on components whose type overrides it;
// these cases make sure no override is ever skipped.
#include <gtest/gtest.h>

#include <memory>

#include "Fixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Prefab.h"

using namespace engine;
using namespace restest;

namespace {

// Filled by the hooks in call order and shared by the whole file; Frame empties it before each
// step, so what it returns covers one frame only.
std::vector<std::string> gCalls;

class OnlyLate : public Component {
 public:
  void LateUpdate() override { gCalls.push_back("late"); }
};
class OnlyFixed : public Component {
 public:
  void FixedUpdate() override { gCalls.push_back("fixed"); }
};
class UpdatesBase : public Component {
 public:
  void Update() override { gCalls.push_back(label); }
  std::string label = "update";
};
class Disabler : public Component {
 public:
  Component* target = nullptr;
  void Update() override {
    if (target) target->SetEnabled(false);
  }
};
// Its Update lives in the base class, so a test that looked only at what the type itself declares
// would miss it.
class InheritsUpdate : public UpdatesBase {};  // overrides nothing itself
// Protected, so code outside the class cannot name Update on this type; the virtual call through
// the base must still reach it.
class HiddenOverride : public Component {
 protected:
  void Update() override { gCalls.push_back("hidden"); }
};
class Plain : public Component {};
class Dynamic : public Component {  // only ever added through a base pointer
 public:
  void Update() override { gCalls.push_back("dynamic"); }
};

class FramePhaseTest : public ResourcesFixture {
 protected:
  std::vector<std::string> Frame(float dt) {
    gCalls.clear();
    app.Step(dt);
    return gCalls;
  }
};

TEST_F(FramePhaseTest, EveryOverriddenHookIsCalledHowEverTheComponentWasAdded) {
  Node& n = scene.CreateNode("n");
  n.AddComponent<OnlyLate>();
  n.AddComponent<OnlyFixed>();
  n.AddComponent<InheritsUpdate>();
  n.AddComponent<HiddenOverride>();
  n.AddComponent<Plain>();
  // The static type handed over is Component, so which hooks Dynamic overrides cannot be read from
  // a template argument here.
  n.AddComponent(std::unique_ptr<Component>(std::make_unique<Dynamic>()));
  // The 0.02 step brings one fixed pass and the 0.01 step after it none. Updates run in the order
  // of adding, and the late hook follows them.
  EXPECT_EQ(Frame(0.02f), (std::vector<std::string>{"fixed", "update", "hidden", "dynamic", "late"}));
  EXPECT_EQ(Frame(0.01f), (std::vector<std::string>{"update", "hidden", "dynamic", "late"}));
  // Plain has no hook to call but still counts as live.
  EXPECT_EQ(scene.LiveCount(), 6u);
}

TEST_F(FramePhaseTest, RegisteredTypesBuiltFromFilesKeepTheirHooks) {
  ComponentRegistry::Instance().Register<OnlyLate>("OnlyLate");
  Write("Phase/Late.json", R"({"components": [{"type": "OnlyLate"}]})");
  auto prefab = Resources::Load<Prefab>("Phase/Late");
  ASSERT_TRUE(prefab);
  ASSERT_NE(Instantiate(prefab), nullptr);
  EXPECT_EQ(Frame(0.01f), (std::vector<std::string>{"late"}));
}

TEST_F(FramePhaseTest, DisablingDuringAPassSkipsTheRestAndReenablingRestoresEveryHook) {
  Node& n = scene.CreateNode("n");
  auto& a = n.AddComponent<UpdatesBase>();
  auto& disabler = n.AddComponent<Disabler>();
  auto& b = n.AddComponent<UpdatesBase>();
  auto& late = n.AddComponent<OnlyLate>();
  a.label = "a";
  b.label = "b";
  // b was added after the disabler, so it loses its turn in the very pass that disables it.
  disabler.target = &b;
  EXPECT_EQ(Frame(0.01f), (std::vector<std::string>{"a", "late"})) << "b was disabled earlier in the pass";
  // Cleared first, or the disabler would switch b off again in the next frame.
  disabler.target = nullptr;
  b.SetEnabled(true);
  EXPECT_EQ(Frame(0.01f), (std::vector<std::string>{"a", "b", "late"}));
  late.SetEnabled(false);
  a.SetEnabled(false);
  EXPECT_EQ(Frame(0.01f), (std::vector<std::string>{"b"}));
  late.SetEnabled(true);
  a.SetEnabled(true);
  EXPECT_EQ(Frame(0.01f), (std::vector<std::string>{"b", "a", "late"})) << "re-enabled ones go last";
}

}  // namespace
