/*
 * Makes the ragdoll components known to the component registry by name, with the fields that
 * authored data may set, and adds a JSON reader for PartSpring. The reader only fills in
 * strengths; PartSpring::InitDict turns them into drives later. The physics types are registered
 * first because the ragdoll types build on them.
 */
#include "game/ragdoll/RagdollTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/ragdoll/AnimationToPhysic.h"
#include "game/ragdoll/DebugTool.h"
#include "game/ragdoll/PlayerCfg.h"
#include "game/ragdoll/RagdollConfig.h"
#include "game/ragdoll/RagdollFollow.h"
#include "game/ragdoll/SetJointTranform.h"

namespace engine {
// Stands before RegisterRagdollTypes because C++ needs a specialisation declared before its first
// use, and PlayerCfg's four springs are registered there.
template <>
struct FieldCodec<PartSpring> {
  static void Read(const nlohmann::json& j, PartSpring& out, RefResolver& r, const std::string& f) {
    if (!j.is_object()) throw LoadError(r.Where(f) + ": expected an object of part strengths");
    // Parts absent from the object keep the strength they had, 0 by default. Entries are stored
    // one by one, so when a later one throws, the earlier ones are already in out.
    for (auto it = j.begin(); it != j.end(); ++it) {
      // The key must match a part name exactly, including case: "Head" gives 2, while "head"
      // leaves -1 and is refused.
      int part = -1;
      for (int i = 0; i < RagdollConfig::kPartCount; ++i) {
        if (it.key() == RagdollConfig::PartName(static_cast<RagdollConfig::Parts>(i))) part = i;
      }
      if (part < 0) throw LoadError(r.Where(f) + ": unknown part \"" + it.key() + "\"");
      // Tested before the conversion so that the error names the exact field, such as the spring's
      // name followed by ".Head".
      if (!it.value().is_number()) throw LoadError(r.Where(f + "." + it.key()) + ": expected a number");
      out.Strength(static_cast<RagdollConfig::Parts>(part)) = it.value().get<float>();
    }
  }
};
}  // namespace engine

void RegisterRagdollTypes() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a nested call would return at once.
  done = true;
  engine::physics::RegisterPhysicsTypes();
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<RagdollConfig>("RagdollConfig");
  // The strings are the names used in authored data. Changing one makes existing data stop
  // matching, even if the member keeps its name.
  registry.Register<PlayerCfg>("PlayerCfg")
      .Field("StandPartSpring", &PlayerCfg::StandPartSpring)
      .Field("LayPartSpring", &PlayerCfg::LayPartSpring)
      .Field("WeaponPartSpring", &PlayerCfg::WeaponPartSpring)
      .Field("ReachPartSpring", &PlayerCfg::ReachPartSpring)
      .Field("KONeedForce", &PlayerCfg::KONeedForce)
      .Field("KODamage", &PlayerCfg::KODamage)
      .Field("KOAddForce", &PlayerCfg::KOAddForce)
      .Field("PunchHeadDamage", &PlayerCfg::PunchHeadDamage)
      .Field("PunchBodyDamage", &PlayerCfg::PunchBodyDamage)
      .Field("PunchMinForce", &PlayerCfg::PunchMinForce)
      .Field("PunchAddForce", &PlayerCfg::PunchAddForce)
      .Field("AniPunchLength", &PlayerCfg::AniPunchLength)
      .Field("AniPunchForceTime", &PlayerCfg::AniPunchForceTime)
      .Field("AniPunchForce", &PlayerCfg::AniPunchForce)
      .Field("WeaponDamage", &PlayerCfg::WeaponDamage)
      .Field("WeaponAddForce", &PlayerCfg::WeaponAddForce)
      .Field("WeaponAddUpForce", &PlayerCfg::WeaponAddUpForce)
      .Field("AniWeaponLength", &PlayerCfg::AniWeaponLength)
      .Field("AniWeaponForceTime", &PlayerCfg::AniWeaponForceTime)
      .Field("ReachPushForce", &PlayerCfg::ReachPushForce);
  registry.Register<AnimationToPhysic>("AnimationToPhysic")
      .Field("AllJoints", &AnimationToPhysic::AllJoints)
      .Field("AniTrans", &AnimationToPhysic::AniTrans)
      .Field("HideTransInGame", &AnimationToPhysic::HideTransInGame)
      .Field("RagdollConfig", &AnimationToPhysic::RagdollConfig);
  // Only the authored inputs are listed. The joint and rotations are runtime state, filled in by
  // Awake and FixedUpdate.
  registry.Register<RagdollFollow>("RagdollFollow")
      .Field("LeftLeg", &RagdollFollow::LeftLeg)
      .Field("RightLeg", &RagdollFollow::RightLeg)
      .Field("FollowFactor", &RagdollFollow::FollowFactor)
      .Field("BendRotate", &RagdollFollow::BendRotate);
  registry.Register<SetJointTranform>("SetJointTranform").Field("Follow", &SetJointTranform::Follow);
  registry.Register<DebugTool>("DebugTool").Field("IsDebug", &DebugTool::IsDebug);
}
