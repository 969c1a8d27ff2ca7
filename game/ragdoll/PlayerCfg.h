#pragma once
// The ragdoll's tuning for one scene: drive strengths for the four body modes, plus tuning
// values kept for authored bindings.
#include "engine/core/Component.h"
#include "game/ragdoll/PartSpring.h"

class PlayerCfg : public engine::Component {
 public:
  const char* TypeName() const override { return "PlayerCfg"; }
  // The PlayerCfg created last, or nullptr when it is gone.
  static PlayerCfg* Ince();

  PartSpring StandPartSpring;
  PartSpring LayPartSpring;
  PartSpring WeaponPartSpring;
  PartSpring ReachPartSpring;

  float KONeedForce = 20.f;
  int KODamage = 20;
  float KOAddForce = 100.f;
  int PunchHeadDamage = 5;
  int PunchBodyDamage = 1;
  float PunchMinForce = 8.f;
  float PunchAddForce = 50.f;
  float AniPunchLength = 1.1f;
  float AniPunchForceTime = 0.3f;
  float AniPunchForce = 15.f;
  int WeaponDamage = 10;
  float WeaponAddForce = 200.f;
  float WeaponAddUpForce = 100.f;
  float AniWeaponLength = 1.3f;
  float AniWeaponForceTime = 1.f;
  float ReachPushForce = 20000.f;

  // Becomes Ince, then builds the stand, lay, weapon and reach tables, in that order.
  void Awake() override;
};
