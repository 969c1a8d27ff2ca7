#pragma once
// The panels the UI manager can open, keys of the UI configuration.
#include <string>

namespace Orvex::Manager::UI {

enum class UiPanel {
  Login = 0,
  LevelMain = 1,
  GameSucess = 2,
  GameFail = 3,
  ViewQuit = 4,
  ViewSetting = 5,
  Debug = 6,
};

// The enumeration name ("LevelMain"); the number for a value without a name ("7").
std::string ToString(UiPanel panel);

}  // namespace Orvex::Manager::UI
