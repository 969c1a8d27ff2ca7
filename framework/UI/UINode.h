#pragma once
// One panel layer: its children are the panels it shows, one at a time.
#include "framework/Manager/UI/UIInfo.h"
#include "framework/UI/BaseUIElement.h"

class BasePanel;

class UINode : public BaseUIElement {
 public:
  const char* TypeName() const override { return "UINode"; }

  // Closes every panel on the layer (a message box also plays the pop-up sound), then puts
  // `panel` under the layer and enters it.
  void AddUI(const Orvex::Manager::UI::UIInfo& info, BasePanel& panel);
  // Closes each panel that is on the layer when the call begins.
  void RemoveAllPanel();
};
