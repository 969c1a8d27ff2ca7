#pragma once
// The keyboard shortcuts a desktop player expects, on whatever screen is up:
//   Esc          presses the screen's way back: a reachable button named Close, Back, Pause,
//                Resume, Home or Skip (in that order of preference);
//   Space, Enter press the reachable button the screen marked as its default (Button::isDefault),
//                never merely the one under the pointer; nothing when there is none (the game
//                screen's two play buttons have their own keys);
//   P (pause)    presses the screen's pause button, which opens the game's pause page, and on
//                that page its Resume button; nothing on a screen with neither (a pause key
//                that closed the shop or left the settlement would surprise more than help).
//                A pause button the screen keeps hidden still counts where nothing else takes
//                a press at its place: the key stands in for it.
// "Reachable" means interactable and on top where it is drawn (the UI raycast at its centre
// finds it), so buttons under a popup, or on a screen that is closing, do not count. A press
// goes to the button as a click at its centre: pointer down, up and click, as the event system
// delivers them. The keys arrive as the engine's keys (Escape, Space, Enter, Pause), whichever
// key or controller button the player bound to them, so that a recorded frame holds them.
#include <string>

namespace engine::ui {
class Button;
}

namespace stepfight::desktop {

enum class Shortcut { Back, Confirm, Pause };

// The button a shortcut presses now; nullptr when the screen has none.
engine::ui::Button* ShortcutTarget(Shortcut which);
// Presses the shortcut's target now; false when the screen has none.
bool ApplyShortcut(Shortcut which);
// Applies this frame's Esc, Space, Enter and Pause presses (a frame-start hook).
void ApplyShortcuts();

}  // namespace stepfight::desktop
