#pragma once
// One panel's configuration: its layer, its template and what happens to it on close.
#include <string>

#include "framework/Manager/UI/UIType.h"

namespace Orvex::Manager::UI {

struct UIInfo {
  UIType UiT = UIType::FullScreen;
  std::string Url;                  // template name under the UI prefab folder
  bool IsDestroyWhenClose = true;   // false: parked for reuse when closed
  bool IsCache = false;             // the template stays loaded for the process lifetime
};

}  // namespace Orvex::Manager::UI
