/*
 * Parks unused scene objects under one holder node. Add asks Root for the holder on each call
 * instead of keeping a pointer, so parking goes on working after a scene change.
 */
#include "framework/Manager/RecycleManager.h"

#include "engine/core/Scene.h"
#include "framework/Extends/LoggerOut.h"

namespace Orvex::Manager {

namespace {
constexpr const char* kRootName = "Recycle";
}

// Without a current scene this leaves _root empty, and the next Root call tries again.
RecycleManager::RecycleManager() { Root(); }

engine::Node* RecycleManager::Root() {
  if (engine::Node* root = _root.Get()) return root;
  engine::Scene* scene = engine::Scene::Current();
  if (scene == nullptr) return nullptr;
  engine::Node* found = scene->Find(kRootName);
  if (found == nullptr) found = &scene->CreateNode(kRootName);
  _root = found;
  return found;
}

void RecycleManager::Add(engine::Node* trans) {
  if (trans == nullptr) {
    Extends::LoggerOut::Error("transform is null in RecycleManager.Add");
    return;
  }
  engine::Node* root = Root();
  if (root == nullptr) {
    Extends::LoggerOut::Error("no scene to park objects in RecycleManager.Add");
    return;
  }
  // Switched off before the move, so the object is not active under the holder.
  trans->SetActive(false);
  trans->SetParent(root, true);
}

}  // namespace Orvex::Manager
