#pragma once
// The desktop player's own settings, in "settings.json" beside the preference store: which keys
// and controller buttons do what, reduced motion, and the colour theme set. Every member is
// optional; an action named under "keys" or "controller" takes exactly the inputs listed there,
// the others keep their defaults:
//   {
//     "keys": {"jump": ["Left", "A"], "fight": ["Right", "D"], "pause": ["P"]},
//     "controller": {"confirm": ["a"], "back": ["b"]},
//     "reducedMotion": true,
//     "theme": "colour-safe"
//   }
// Key names are SDL's ("Left", "Space", "Return", "A", "F11"); button names are SDL's
// controller names ("a", "b", "start", "dpleft", "leftshoulder").
#include <SDL.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace stepfight::desktop {

enum class Action { Jump, Fight, Confirm, Back, Pause, Fullscreen, Screenshot };

// "jump", "fight", "confirm", "back", "pause", "fullscreen", "screenshot".
std::string_view ActionName(Action action);
[[nodiscard]] std::optional<Action> ActionFromName(std::string_view name);

struct Bindings {
  std::map<SDL_Keycode, Action> keys;
  std::map<SDL_GameControllerButton, Action> buttons;
  // Left/A jump, Right/D fight, Space/Return confirm, Escape back, P pause, F11, F12; on a
  // controller the d-pad's left or the left shoulder jumps, its right or the right shoulder
  // fights, A confirms, B goes back and Start pauses.
  static Bindings Defaults();
  std::optional<Action> ForKey(SDL_Keycode key) const;
  std::optional<Action> ForButton(SDL_GameControllerButton button) const;
};

struct DesktopSettings {
  Bindings bindings = Bindings::Defaults();
  // No camera shake, and screen tweens ease in without overshooting.
  bool reducedMotion = false;
  // The colour theme set: "" is the game's own; another name is a set under "Themes/<name>/".
  std::string theme;

  // The settings file beside `prefsFile`.
  static std::filesystem::path FileBeside(const std::filesystem::path& prefsFile);
  // The settings in `file`; the defaults when it does not exist. None, with `error` set to one
  // line naming the file and the entry, when it cannot be read or holds something unknown.
  [[nodiscard]] static std::optional<DesktopSettings> Load(const std::filesystem::path& file, std::string* error);
  // The same from the text of such a file (`source` names it in errors).
  [[nodiscard]] static std::optional<DesktopSettings> Parse(std::string_view text, const std::string& source, std::string* error);
};

// Puts the theme set `name` in front of the asset roots: "Themes/<name>/" of each root that has
// one, so its materials and tables replace the game's. "" leaves the roots as they are. False,
// with `error` set, when no root has the set.
bool ApplyThemeSet(const std::string& name, std::string* error);

}  // namespace stepfight::desktop
