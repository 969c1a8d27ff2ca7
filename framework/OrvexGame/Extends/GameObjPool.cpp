/*
 * Reuses scene objects in first-in, first-out order: Push parks them under the root, and Pop
 * discards destroyed ones before it takes the front.
 */
#include "framework/OrvexGame/Extends/GameObjPool.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace OrvexGame::Extends {

// A poolRoot outside a scene leaves _root empty; Push then only deactivates objects and does not
// move them.
GameObjPool::GameObjPool(engine::Node& poolRoot, const std::string& name) {
  if (engine::Scene* scene = poolRoot.GetScene()) {
    _root = &scene->CreateNode(name, &poolRoot);
  }
}

bool GameObjPool::IsEmpty() const {
  return std::none_of(_objs.begin(), _objs.end(), [](const auto& obj) { return static_cast<bool>(obj); });
}

void GameObjPool::Push(engine::Node& obj) {
  obj.SetActive(false);
  if (engine::Node* root = _root.Get()) obj.SetParent(root, true);
  _objs.emplace_back(&obj);
}

engine::Node* GameObjPool::Pop() {
  // After this, each remaining entry is live, so the front can be used without a null check.
  Prune();
  if (_objs.empty()) return nullptr;
  engine::Node* obj = _objs.front().Get();
  _objs.erase(_objs.begin());
  obj->SetActive(true);
  obj->SetParent(nullptr, true);
  return obj;
}

void GameObjPool::Prune() {
  std::erase_if(_objs, [](const auto& obj) { return !obj; });
}

}  // namespace OrvexGame::Extends
