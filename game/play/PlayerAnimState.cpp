/*
 * Relays animation state enters and exits to two callback slots kept in the engine state. The
 * accessors return them by reference, so a controller registers by assignment and a later one
 * replaces the earlier.
 */
#include "game/play/PlayerAnimState.h"

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"

namespace {
struct AnimCallbacks {
  PlayerAnimState::Callback enter;
  PlayerAnimState::Callback exit;
};
}  // namespace

PlayerAnimState::Callback& PlayerAnimState::OnAnimEnter() { return engine::EngineState::Part<AnimCallbacks>().enter; }
PlayerAnimState::Callback& PlayerAnimState::OnAnimExit() { return engine::EngineState::Part<AnimCallbacks>().exit; }

void PlayerAnimState::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& state) {
  // Calling an empty std::function throws, so an unregistered slot has to be tested first.
  if (const Callback& enter = OnAnimEnter()) enter(state);
}

void PlayerAnimState::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo& state) {
  if (const Callback& exit = OnAnimExit()) exit(state);
}

void MachineBehaviour::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  engine::log::Info("exit 2");
}

void MachineBehaviour::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&,
                                   const engine::AnimatorController&) {
  engine::log::Info("Exit");
}
