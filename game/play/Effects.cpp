/*
 * Builds the copy either from the asset named by the effect's EffectSource or, without one, as a
 * bare node of the same name.
 */
#include "game/play/Effects.h"

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

engine::Node* CloneGameObj(engine::Node& effect) {
  engine::Node* copy = nullptr;
  if (const EffectSource* source = effect.GetComponent<EffectSource>(); source && !source->prefab.empty()) {
    copy = engine::Instantiate(engine::Resources::Load<engine::Prefab>(source->prefab), effect.Parent());
    if (copy == nullptr) {
      engine::log::Error("effect " + effect.Name() + ": no asset \"" + source->prefab + "\"");
      return nullptr;
    }
  } else {
    engine::Scene* scene = effect.GetScene();
    if (scene == nullptr) return nullptr;
    copy = &scene->CreateNode(effect.Name(), effect.Parent());
  }
  copy->SetLocalScale(effect.LocalScale());
  // World position, unlike the local scale and angles around it; the shared parent makes those
  // match.
  copy->SetPosition(effect.Position());
  copy->SetLocalEulerAngles(effect.LocalEulerAngles());
  // Shows the copy even when the effect node is inactive.
  copy->SetActive(true);
  return copy;
}
