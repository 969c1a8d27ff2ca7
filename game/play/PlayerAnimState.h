#pragma once
// Hooks on animation state machines. PlayerAnimState forwards state enters and exits of the
// player's machine to whoever registered (the player controller, at every run start);
// MachineBehaviour logs state exits for diagnosis.
#include <functional>

#include "engine/anim/StateBehaviour.h"

class PlayerAnimState : public engine::StateBehaviour {
 public:
  using Callback = std::function<void(const engine::AnimatorStateInfo&)>;
  // Shared by every machine carrying the hook; none until a controller registers (a part of
  // the engine state: none again after a reset).
  static Callback& OnAnimEnter();
  static Callback& OnAnimExit();

  using engine::StateBehaviour::OnStateEnter;
  using engine::StateBehaviour::OnStateExit;
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

class MachineBehaviour : public engine::StateBehaviour {
 public:
  using engine::StateBehaviour::OnStateExit;
  // Logs "exit 2".
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
  // Logs "Exit".
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                   const engine::AnimatorController& controller) override;
};
