#pragma once
// How a panel is put on screen: on the full-screen layer or on the message-box layer.
#include <string>

namespace Orvex::Manager::UI {

enum class UIType { FullScreen = 0, MsgBox = 1 };

// "FullScreen", "MsgBox"; the number for any other value.
std::string ToString(UIType type);

}  // namespace Orvex::Manager::UI
