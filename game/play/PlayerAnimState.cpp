/*
 * Passes state enters and exits on to the two shared static callbacks, dropping the event while a
 * callback is empty, since calling an empty std::function throws; MachineBehaviour's two overloads
 * only write log lines.
 */
#include "game/play/PlayerAnimState.h"

#include "engine/core/Log.h"

void PlayerAnimState::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& state) {
  if (OnAnimEnter) OnAnimEnter(state);
}

void PlayerAnimState::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo& state) {
  if (OnAnimExit) OnAnimExit(state);
}

void MachineBehaviour::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  engine::log::Info("exit 2");
}

void MachineBehaviour::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&,
                                   const engine::AnimatorController&) {
  engine::log::Info("Exit");
}
