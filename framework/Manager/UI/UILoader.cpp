/*
 * Supplies panels by template name, from the park when one waits there and otherwise from a new
 * instance of the prefab. A panel leaves the park when it is handed out and comes back through
 * AddCache, so one instance is not given to two callers. The references held here do not keep
 * nodes alive, so each use checks for panels or holders that went with their scene.
 */
#include "framework/Manager/UI/UILoader.h"

#include "engine/core/Prefab.h"
#include "engine/core/Scene.h"
#include "framework/Config/UrlCfg.h"
#include "framework/Extends/LoggerOut.h"
#include "framework/Manager/LoaderManager.h"
#include "framework/Manager/RecycleManager.h"
#include "framework/UI/BasePanel.h"
#include "framework/UI/UITypes.h"

namespace Orvex::Manager::UI {

namespace {
constexpr const char* kRootName = "UILoader";
}

UILoader::UILoader() { Root(); }

engine::Node* UILoader::Root() {
  // A holder already marked for destruction is replaced too, since panels parked under it would be
  // lost with it.
  if (engine::Node* root = _root.Get(); root != nullptr && !root->IsDestroying()) return root;
  engine::Scene* scene = engine::Scene::Current();
  if (scene == nullptr) return nullptr;
  engine::Node* holder = RecycleManager::Ins().Root();
  engine::Node& root = scene->CreateNode(kRootName, holder);
  _root = &root;
  return &root;
}

void UILoader::Load(const UIInfo& uIInfo, const CompleteDelegate& completeDelegate) {
  BasePanel* panel = GetAndRemoveFromCache(uIInfo.Url);
  if (panel == nullptr) {
    RegisterFrameworkUITypes();
    auto prefab = LoaderManager::Ins().Load<engine::Prefab>(Config::UrlCfg::GetUIPrefabsPath(uIInfo.Url), uIInfo.IsCache);
    if (!prefab) return;
    engine::Node* node = engine::Instantiate(prefab);
    if (node == nullptr) return;
    panel = node->GetComponent<BasePanel>();
    if (panel == nullptr) {
      Extends::LoggerOut::Error("UI don't have BasePanel");
      // The new node is already in existence, so it is removed at once rather than left behind
      // without an owner.
      engine::DestroyImmediate(*node);
      return;
    }
    // Only a new panel needs this; a parked one still has the info from when it was made.
    panel->SetInfo(uIInfo);
  }
  if (completeDelegate) completeDelegate(panel);
}

BasePanel* UILoader::GetAndRemoveFromCache(const std::string& url) {
  auto it = _cacheDict.find(url);
  if (it == _cacheDict.end()) return nullptr;
  BasePanel* panel = it->second.Get();
  // Erased before the liveness check, so an entry whose panel is gone is cleaned up as well.
  _cacheDict.erase(it);
  // A panel gone with its scene counts as none.
  if (panel == nullptr || panel->GetNode().IsDestroying()) return nullptr;
  panel->GetNode().SetActive(true);
  panel->GetNode().SetParent(nullptr);
  return panel;
}

void UILoader::AddCache(const std::string& url, BasePanel& panel) {
  auto it = _cacheDict.find(url);
  // Only a different, live panel blocks parking. A dead entry is overwritten, and parking the same
  // panel again simply repeats the steps below.
  if (it != _cacheDict.end() && it->second && it->second.Get() != &panel) {
    engine::Destroy(panel.GetNode());
    return;
  }
  _cacheDict[url] = &panel;
  engine::Node* root = Root();
  panel.GetNode().SetParent(root);
  panel.GetNode().SetActive(false);
}

bool UILoader::HasCached(const std::string& url) const {
  auto it = _cacheDict.find(url);
  return it != _cacheDict.end() && it->second;
}

}  // namespace Orvex::Manager::UI
