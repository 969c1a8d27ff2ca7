/*
 * Load only notes a name; ApplyPending later takes it and lets LoadNow swap the scene's content.
 * The note and the active name share one LoadState in EngineState, so a second Load before
 * ApplyPending replaces the first.
 */
#include "engine/core/SceneManager.h"
#include "engine/core/EngineState.h"

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {
struct LoadState {
  std::optional<std::string> pending;
  std::string active;
};
LoadState& Loads() { return EngineState::Part<LoadState>(); }
}  // namespace

void SceneManager::Load(const std::string& name) { Loads().pending = name; }
const std::string& SceneManager::ActiveSceneName() { return Loads().active; }
bool SceneManager::LoadPending() { return Loads().pending.has_value(); }

bool SceneManager::ApplyPending(Scene& scene) {
  if (!Loads().pending) return false;
  std::string name = *Loads().pending;
  // Cleared before loading, so a failed load is not tried again, and a Load called from an Awake
  // hook during LoadNow stays pending for the next ApplyPending.
  Loads().pending.reset();
  return LoadNow(scene, name);
}

bool SceneManager::LoadNow(Scene& scene, const std::string& name) {
  // The new nodes are built first: a missing or bad scene leaves the current one as it is.
  auto asset = Resources::Load<SceneAsset>("Scenes/" + name);
  if (!asset) {
    const std::string& why = Resources::LastError();
    log::Error("Scene \"" + name + "\" not loaded: " + (why.empty() ? "Scenes/" + name + ".json not found" : why));
    return false;
  }
  std::vector<std::unique_ptr<Node>> roots;
  try {
    roots = asset->Build();
  } catch (const std::exception& e) {
    log::Error("Scene \"" + name + "\" not loaded: " + e.what());
    return false;
  }
  scene.Clear(true);
  // Set before AdoptRoots because that runs Awake: hooks there already read the new name.
  Loads().active = name;
  scene.AdoptRoots(std::move(roots));
  return true;
}

}  // namespace engine
