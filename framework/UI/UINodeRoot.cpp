/*
 * Routes a loaded panel to the layer that matches its type. Init has to run after both layer
 * references are set and before the first AddUI, because the map holds copies taken at that
 * moment.
 */
#include "framework/UI/UINodeRoot.h"

#include "engine/ui/Canvas.h"
#include "framework/Extends/LoggerOut.h"
#include "framework/UI/BasePanel.h"

using Orvex::Extends::LoggerOut;
using Orvex::Manager::UI::UIType;

void UINodeRoot::Init() {
  _dictNode.clear();
  _dictNode[UIType::FullScreen] = FullScreenLayer;
  _dictNode[UIType::MsgBox] = MsgBoxLayer;
}

void UINodeRoot::AddUI(const Orvex::Manager::UI::UIInfo* info, BasePanel* panel) {
  if (!LoggerOut::Assert(info != nullptr && panel != nullptr, "AddUI is null")) return;
  UINode* node = GetNode(info->UiT);
  if (node == nullptr) return;
  node->AddUI(*info, *panel);
}

UINode* UINodeRoot::GetNode(UIType uiType) {
  auto it = _dictNode.find(uiType);
  // A type missing from the map and a layer that is unset or destroyed both end as nullptr.
  UINode* node = it == _dictNode.end() ? nullptr : it->second.Get();
  if (node == nullptr) LoggerOut::Error("node is null by type = " + Orvex::Manager::UI::ToString(uiType));
  return node;
}

void UINodeRoot::Start() {
  // Without a scaler, DesignSize keeps the value it had.
  if (auto* scaler = GetComponent<engine::ui::CanvasScaler>()) DesignSize = scaler->ReferenceResolution();
}
