#pragma once
// The keyboard shortcuts a desktop player expects, on whatever screen is up:
//   Esc          presses the screen's way back: a reachable button named Close, Back, Pause,
//                Resume, Home or Skip (in that order of preference);
//   Space, Enter press the reachable button under the pointer, else one named OK, Next, Start,
//                Resume or Continue, else the screen's only reachable button.
// "Reachable" means interactable and on top where it is drawn (the UI raycast at its centre
// finds it), so buttons under a popup do not count. A press goes to the button as a click at
// its centre: pointer down, up and click, as the event system delivers them.
#include <string>

namespace engine::ui {
class Button;
}

namespace stepfight::desktop {

enum class Shortcut { Back, Confirm };

// The button a shortcut presses now; nullptr when the screen has none.
engine::ui::Button* ShortcutTarget(Shortcut which);
// Applies this frame's Esc, Space and Enter presses (a frame-start hook).
void ApplyShortcuts();

}  // namespace stepfight::desktop
