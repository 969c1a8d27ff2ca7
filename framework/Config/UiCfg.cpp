/*
 * Fills a static map from panel to display settings and answers lookups with a copy, so a caller's
 * edits never reach the table. Load has to run before the first lookup, since the map starts
 * empty.
 */
#include "framework/Config/UiCfg.h"

#include "framework/Extends/LoggerOut.h"

namespace Orvex::Config {

using Manager::UI::UIInfo;
using Manager::UI::UiPanel;
using Manager::UI::UIType;

void UiCfg::Load() {
  // Clearing first means a repeated Load ends with just the entries listed here.
  _dictInfo.clear();
  _dictInfo[UiPanel::Login] = UIInfo{UIType::FullScreen, "login", true, false};
  _dictInfo[UiPanel::LevelMain] = UIInfo{UIType::FullScreen, "levelMain", false, true};
  _dictInfo[UiPanel::GameSucess] = UIInfo{UIType::FullScreen, "GameSucess", true, false};
  _dictInfo[UiPanel::GameFail] = UIInfo{UIType::FullScreen, "GameFail", true, false};
  _dictInfo[UiPanel::ViewQuit] = UIInfo{UIType::MsgBox, "ViewQuit", true, true};
  _dictInfo[UiPanel::ViewSetting] = UIInfo{UIType::MsgBox, "ViewSetting", true, false};
  _dictInfo[UiPanel::Debug] = UIInfo{UIType::MsgBox, "Debug", false, true};
}

std::optional<UIInfo> UiCfg::GetUIInfo(UiPanel uiPanel) {
  // Uses find because operator[] would insert a default entry for an unlisted panel, and later
  // lookups would then succeed.
  auto it = _dictInfo.find(uiPanel);
  if (it == _dictInfo.end()) {
    Extends::LoggerOut::Error("can't get UIInfo : " + Manager::UI::ToString(uiPanel));
    return std::nullopt;
  }
  return it->second;
}

}  // namespace Orvex::Config
