// Camera follower and the animation-state hooks.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/App.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/play/CameraCtrl.h"
#include "game/play/NpcItem.h"
#include "game/play/PlayTypes.h"
#include "game/play/PlayerAnimState.h"

namespace {

// One way for the target to move while the camera follows; a zero velocity checks plain settling.
struct CameraCase {
  const char* name;
  glm::vec3 targetVelocity;  // units per second
};

TEST(CameraCtrl, EachAxisSettlesOnTheTargetPlusOffset) {
  const CameraCase cases[] = {{"still", {0, 0, 0}}, {"moving along z", {0, 0, 2}}};
  for (const CameraCase& c : cases) {
    engine::EngineState::Reset();  // each case from the start, as in a test of its own
    engine::App app;
    engine::Node& target = app.GetScene().CreateNode("Target");
    target.SetPosition({2, 0, 1});
    engine::Node& camNode = app.GetScene().CreateNode("Cam");
    // The camera starts off its goal on all three axes, so each axis has to move to pass.
    camNode.SetPosition({-5, 10, -20});
    // Kept to show that following changes the position only and leaves the camera's rotation
    // alone.
    const glm::quat rotation = camNode.Rotation();
    auto& cam = camNode.AddComponent<CameraCtrl>();
    cam.target = &target;
    cam.x = 1.f;
    cam.y = 4.f;
    cam.z = -6.f;
    const float dt = 1.f / 60.f;
    // Eight seconds of frames let the start distance die away. The target moves before each step,
    // so in the second case it goes from z = 1 to z = 17 and the goal ends at z = 11.
    for (int i = 0; i < 60 * 8; ++i) {
      target.SetPosition(target.Position() + c.targetVelocity * dt);
      app.Step(dt);
    }
    const glm::vec3 goal = target.Position() + glm::vec3(1, 4, -6);
    EXPECT_NEAR(camNode.Position().x, goal.x, 1e-3) << c.name;
    EXPECT_NEAR(camNode.Position().y, goal.y, 1e-3) << c.name;
    // A moving target is trailed by a steady lag along its axis only.
    EXPECT_NEAR(camNode.Position().z, goal.z - c.targetVelocity.z * cam.smoothtime, 0.05) << c.name;
    EXPECT_EQ(camNode.Rotation(), rotation) << c.name;
  }
}

TEST(AnimHooks, PlayerStateChangesReachTheRegisteredCallbacksOnly) {
  RegisterPlayTypes();
  // The hook is called by hand, so no controller or state change is needed.
  PlayerAnimState hook;
  engine::App app;
  auto& animator = app.GetScene().CreateNode("Fig").AddComponent<engine::Animator>();
  engine::AnimatorStateInfo idle;
  idle.name = "Idle";
  hook.OnStateEnter(animator, idle);  // nothing registered: nothing happens
  hook.OnStateExit(animator, idle);
  std::vector<std::string> seen;
  // The callbacks are reached through static accessors, not through the hook object, so they must
  // be set before the calls that should be recorded. The exact list below also shows that each
  // call is passed on once.
  PlayerAnimState::OnAnimEnter() = [&](const engine::AnimatorStateInfo& s) { seen.push_back("enter " + s.name); };
  PlayerAnimState::OnAnimExit() = [&](const engine::AnimatorStateInfo& s) { seen.push_back("exit " + s.name); };
  hook.OnStateEnter(animator, idle);
  hook.OnStateExit(animator, idle);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter Idle", "exit Idle"}));
}

TEST(AnimHooks, MachineBehaviourLogsBothExitForms) {
  MachineBehaviour hook;
  engine::App app;
  auto& animator = app.GetScene().CreateNode("Fig").AddComponent<engine::Animator>();
  // Capture starts after the scene is set up, so the list compared below holds what the exit call
  // logs.
  engine::log::Capture log;
  engine::AnimatorStateInfo s;
  hook.OnStateExit(animator, s);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"exit 2"}));
}

}  // namespace
