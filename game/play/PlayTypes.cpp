/*
 * Makes the play components and animator state hooks known by name to the engine's registries,
 * together with the members that can be set by name. The engine and ragdoll types are registered
 * first, then the hooks, then the components. Members filled in during play, such as MapItem's
 * cube lists or NpcItem's atked, are left out.
 */
#include "game/play/PlayTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiTypes.h"
#include "game/play/CameraCtrl.h"
#include "game/play/Effects.h"
#include "game/play/MapItem.h"
#include "game/play/NpcItem.h"
#include "game/play/PlayerAnimState.h"
#include "game/play/PlayerCtrl.h"
#include "game/play/SkinLabel.h"
#include "game/ragdoll/RagdollTypes.h"

void RegisterPlayTypes() {
  static bool done = false;
  if (done) return;
  // Set before the work begins, so a repeated call returns at once and no type is registered
  // twice.
  done = true;
  engine::ui::RegisterUiTypes();
  engine::RegisterAnimatorTypes();
  engine::render::RegisterRenderTypes();
  engine::physics::RegisterPhysicsTypes();
  RegisterRagdollTypes();

  auto& behaviours = engine::StateBehaviourRegistry::Instance();
  // The hooks go into a registry of their own, apart from the components; a new hook class needs a
  // line here to be found by name.
  behaviours.Register<PlayerAnimState>("PlayerAnimState");
  behaviours.Register<NpcAnimState>("NpcAnimState");
  behaviours.Register<MachineBehaviour>("MachineBehaviour");

  auto& registry = engine::ComponentRegistry::Instance();
  // The string is the name a member is looked up by, so renaming the C++ member alone leaves
  // existing data valid, while changing the string does not.
  registry.Register<SkinLabel>("SkinLabel").Field("OffY", &SkinLabel::OffY).Field("Info", &SkinLabel::Info);
  registry.Register<EffectSource>("EffectSource").Field("prefab", &EffectSource::prefab);
  registry.Register<MapItem>("MapItem")
      .Field("npcID", &MapItem::npcID)
      .Field("leftNpcID", &MapItem::leftNpcID)
      .Field("rightNpcID", &MapItem::rightNpcID);
  registry.Register<NpcItem>("NpcItem")
      .Field("atkInteral", &NpcItem::atkInteral)
      .Field("damage", &NpcItem::damage)
      .Field("atkInteral_Last", &NpcItem::atkInteral_Last)
      .Field("isTool", &NpcItem::isTool);
  // The smoothing's position and velocity are private working state and stay unregistered.
  registry.Register<CameraCtrl>("CameraCtrl")
      .Field("target", &CameraCtrl::target)
      .Field("x", &CameraCtrl::x)
      .Field("y", &CameraCtrl::y)
      .Field("z", &CameraCtrl::z)
      .Field("smoothtime", &CameraCtrl::smoothtime);
  registry.Register<PlayerCtrl>("PlayerCtrl")
      .Field("mCamera", &PlayerCtrl::mCamera)
      .Field("target", &PlayerCtrl::target)
      .Field("anim", &PlayerCtrl::anim)
      .Field("moveTime", &PlayerCtrl::moveTime)
      .Field("hitTime", &PlayerCtrl::hitTime)
      .Field("waitJumpTime", &PlayerCtrl::waitJumpTime)
      .Field("jumpTime", &PlayerCtrl::jumpTime)
      .Field("ease", &PlayerCtrl::ease)
      .Field("maxHp", &PlayerCtrl::maxHp)
      .Field("missAtkDamage", &PlayerCtrl::missAtkDamage)
      .Field("IsCheckColor", &PlayerCtrl::IsCheckColor)
      .Field("sliderHP", &PlayerCtrl::sliderHP)
      .Field("hpSign", &PlayerCtrl::hpSign)
      .Setter<std::vector<engine::Ref<engine::Node>>>(
          "atkEffects",
          [](PlayerCtrl& p, const std::vector<engine::Ref<engine::Node>>& v) {
            // Walks the controller's own slots, not the given list: with two entries given, slots
            // 0 and 1 are filled, later ones become null, and entries beyond the last slot are
            // ignored.
            for (std::size_t i = 0; i < p.atkEffects.size(); ++i) p.atkEffects[i] = i < v.size() ? v[i] : nullptr;
          })
      .Field("eff_byhit", &PlayerCtrl::eff_byhit)
      .Field("eff_byHurt", &PlayerCtrl::eff_byHurt)
      .Field("eff_run", &PlayerCtrl::eff_run)
      .Field("isInf", &PlayerCtrl::isInf)
      .Field("playintWaitTime", &PlayerCtrl::playintWaitTime);
}
