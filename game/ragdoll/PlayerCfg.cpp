/*
 * Holds the last awakened PlayerCfg as a reference in the engine state, so Ince finds it; Awake
 * registers it first, then builds its four drive tables.
 */
#include "game/ragdoll/PlayerCfg.h"

#include "engine/core/EngineState.h"
#include "engine/core/Ref.h"

namespace {
struct CurrentPlayerCfg {
  engine::Ref<PlayerCfg> cfg;
};
engine::Ref<PlayerCfg>& Current() { return engine::EngineState::Part<CurrentPlayerCfg>().cfg; }
}  // namespace

PlayerCfg* PlayerCfg::Ince() { return Current().Get(); }

void PlayerCfg::Awake() {
  Current() = engine::Ref<PlayerCfg>(this);
  StandPartSpring.InitDict();
  LayPartSpring.InitDict();
  WeaponPartSpring.InitDict();
  ReachPartSpring.InitDict();
}
