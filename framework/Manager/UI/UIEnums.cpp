/*
 * Turns the UI enums into text, for example for the error line in OpenUI. A value that matches no
 * case comes out as its number, so the result is not empty.
 */
#include "framework/Manager/UI/UIType.h"
#include "framework/Manager/UI/UiPanel.h"

namespace Orvex::Manager::UI {

std::string ToString(UIType type) {
  switch (type) {
    case UIType::FullScreen: return "FullScreen";
    case UIType::MsgBox: return "MsgBox";
  }
  return std::to_string(static_cast<int>(type));
}

std::string ToString(UiPanel panel) {
  switch (panel) {
    case UiPanel::Login: return "Login";
    case UiPanel::LevelMain: return "LevelMain";
    // The text copies the enumerator's spelling letter for letter, so searches for it must use the
    // same form.
    case UiPanel::GameSucess: return "GameSucess";
    case UiPanel::GameFail: return "GameFail";
    case UiPanel::ViewQuit: return "ViewQuit";
    case UiPanel::ViewSetting: return "ViewSetting";
    case UiPanel::Debug: return "Debug";
  }
  return std::to_string(static_cast<int>(panel));
}

}  // namespace Orvex::Manager::UI
