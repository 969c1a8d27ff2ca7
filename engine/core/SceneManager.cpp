#include "engine/core/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {
std::optional<std::string> gPending;
std::string gActive;
}  // namespace

void SceneManager::Load(const std::string& name) { gPending = name; }
const std::string& SceneManager::ActiveSceneName() { return gActive; }
bool SceneManager::LoadPending() { return gPending.has_value(); }

bool SceneManager::ApplyPending(Scene& scene) {
  if (!gPending) return false;
  std::string name = *gPending;
  gPending.reset();
  LoadNow(scene, name);
  return true;
}

bool SceneManager::LoadNow(Scene& scene, const std::string& name) {
  scene.Clear(true);
  gActive = name;
  // Building the scene's nodes from its asset comes with the prefab loader.
  return true;
}

}  // namespace engine
