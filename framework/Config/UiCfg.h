#pragma once
// The UI configuration: every panel's layer, template, close policy and template caching.
#include <map>
#include <optional>

#include "framework/Manager/UI/UIInfo.h"
#include "framework/Manager/UI/UiPanel.h"

namespace Orvex::Config {

class UiCfg {
 public:
  // (Re)builds the table; called once at boot before any panel opens. A registry filled at
  // start-up: a reset of the engine state keeps it.
  static void Load();
  // The panel's entry; none (logged "can't get UIInfo : " + name) for a panel without one.
  static std::optional<Manager::UI::UIInfo> GetUIInfo(Manager::UI::UiPanel uiPanel);
  // Every panel's entry (the content check loads each template).
  static const std::map<Manager::UI::UiPanel, Manager::UI::UIInfo>& All() { return _dictInfo; }

 private:
  static inline std::map<Manager::UI::UiPanel, Manager::UI::UIInfo> _dictInfo;
};

}  // namespace Orvex::Config
