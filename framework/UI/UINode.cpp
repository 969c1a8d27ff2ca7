/*
 * Shows one panel at a time on a layer: AddUI closes what is there, then attaches the new panel,
 * marks it open and enters it.
 */
#include "framework/UI/UINode.h"

#include <vector>

#include "engine/core/Node.h"
#include "framework/Config/UrlCfg.h"
#include "framework/Const/SoundDef.h"
#include "framework/Manager/SoundManager.h"
#include "framework/UI/BasePanel.h"

using Orvex::Manager::UI::UIType;

void UINode::AddUI(const Orvex::Manager::UI::UIInfo& info, BasePanel& panel) {
  RemoveAllPanel();
  if (info.UiT == UIType::MsgBox) {
    if (Orvex::Manager::SoundManager* sound = Orvex::Manager::SoundManager::Ince())
      sound->PlayEffect(Orvex::Config::UrlCfg::GetSoundPath(Orvex::Const::SoundDef::PopUp), false);
  }
  panel.GetNode().SetParent(&GetNode());
  // A panel reused after a close still carries the closed mark; left set, it would make
  // RemoveAllPanel skip the panel later.
  panel.SetClosed(false);
  panel.OnEnter();
}

void UINode::RemoveAllPanel() {
  // Panels are collected first because Close may change the child list during the walk. The
  // references also reveal a panel destroyed by an earlier Close.
  std::vector<engine::Ref<BasePanel>> panels;
  for (const auto& child : GetNode().Children()) {
    if (BasePanel* panel = child->GetComponent<BasePanel>()) panels.emplace_back(panel);
  }
  for (const engine::Ref<BasePanel>& panel : panels) {
    // A panel closed earlier this frame may still hang here until its destroy runs.
    if (panel && !panel->IsClosed()) panel->Close();
  }
}
