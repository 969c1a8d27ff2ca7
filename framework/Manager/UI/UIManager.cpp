/*
 * Opens and closes panels between the UI configuration, the loader and the layer root. OpenUI
 * needs BindRoot first: it looks up the panel's info, gets an instance from the loader and adds it
 * to the root. CloseUI uses the info stored in the panel itself.
 */
#include "framework/Manager/UI/UIManager.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "framework/Config/UiCfg.h"
#include "framework/Extends/LoggerOut.h"
#include "framework/UI/BasePanel.h"
#include "framework/UI/UINodeRoot.h"

namespace Orvex::Manager::UI {

void UIManager::BindRoot(UINodeRoot* nodeRoot) {
  if (_uiNodeRoot || nodeRoot == nullptr) return;
  _uiNodeRoot = nodeRoot;
  nodeRoot->Init();
}

glm::vec2 UIManager::DesignSize() const {
  UINodeRoot* root = _uiNodeRoot.Get();
  return root != nullptr ? root->DesignSize : glm::vec2(0.f, 0.f);
}

void UIManager::OpenUI(UiPanel uiPanel, std::any data) {
  std::optional<UIInfo> info = Config::UiCfg::GetUIInfo(uiPanel);
  if (!info) return;
  if (!_uiNodeRoot) {
    Extends::LoggerOut::Error("OpenUI without a bound UINodeRoot : " + ToString(uiPanel));
    return;
  }
  // Capturing locals by reference works because Load calls back before it returns; a delegate kept
  // for later would refer to dead variables.
  _loader.Load(*info, [this, &info, &data](BasePanel* panel) {
    if (panel == nullptr) return;
    // Set before AddUI, so the data is in place when the panel reaches the root.
    panel->SetEnterData(std::move(data));
    if (UINodeRoot* root = _uiNodeRoot.Get()) root->AddUI(&*info, panel);
  });
}

void UIManager::CloseUI(engine::Ref<BasePanel> panel) {
  BasePanel* p = panel.Get();
  if (p == nullptr) {
    Extends::LoggerOut::Error("CloseUI input is null");
    return;
  }
  // Marked closed first, so code run from OnExit already finds the panel in that state.
  p->SetClosed(true);
  p->OnExit();
  if (p->Info().IsDestroyWhenClose) {
    engine::Destroy(p->GetNode());
  } else {
    // With two open instances of one template, the first closed is parked and the second is
    // destroyed by AddCache.
    _loader.AddCache(p->Info().Url, *p);
  }
}

}  // namespace Orvex::Manager::UI
