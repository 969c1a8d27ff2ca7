/*
 * Keeps one process-wide reference to the PlayerCfg that woke last and builds its four drive
 * tables as it wakes.
 */
#include "game/ragdoll/PlayerCfg.h"

#include "engine/core/Ref.h"

namespace {
engine::Ref<PlayerCfg>& Current() {
  static engine::Ref<PlayerCfg> current;
  return current;
}
}  // namespace

PlayerCfg* PlayerCfg::Ince() { return Current().Get(); }

void PlayerCfg::Awake() {
  Current() = engine::Ref<PlayerCfg>(this);
  StandPartSpring.InitDict();
  LayPartSpring.InitDict();
  WeaponPartSpring.InitDict();
  ReachPartSpring.InitDict();
}
