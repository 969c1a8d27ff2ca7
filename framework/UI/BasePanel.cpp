/*
 * Resets a panel's layout inside its parent and passes its close request to the UI manager.
 */
#include "framework/UI/BasePanel.h"

#include "engine/core/Node.h"
#include "framework/Manager/UI/UIManager.h"

engine::ui::RectTransform* BasePanel::Rect() {
  // The lookup is repeated while no component has been found, or after the remembered one is
  // destroyed.
  if (!_rect) _rect = GetComponent<engine::ui::RectTransform>();
  return _rect.Get();
}

void BasePanel::OnEnter() {
  if (engine::ui::RectTransform* rect = Rect()) {
    rect->SetOffsetMin({0.f, 0.f});
    rect->SetOffsetMax({0.f, 0.f});
  }
  GetNode().SetLocalPosition({0.f, 0.f, 0.f});
  GetNode().SetLocalScale({1.f, 1.f, 1.f});
}

void BasePanel::Close() { Orvex::Manager::UI::UIManager::Ins().CloseUI(this); }
