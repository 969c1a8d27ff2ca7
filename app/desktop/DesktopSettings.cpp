/*
 * Turns the text of the settings file into key and controller bindings, the reduced motion flag
 * and a theme name, and puts a theme's directories in front of the asset roots. Load reads the
 * file and hands its text to Parse, which starts from the defaults and overwrites what the file
 * names. A binding section passes through ReadSection, which edits the table in place, and then
 * Unshared, which looks for an input claimed by two actions. The first problem found ends the
 * parse with a message, and the half-edited settings are dropped with it.
 */
#include "app/desktop/DesktopSettings.h"

#include <array>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"

namespace stepfight::desktop {

namespace {

// The one table behind ActionName and ActionFromName, so a name reads back as the action that
// printed it. A new Action needs a row here and a larger array size; without a row it prints as
// "?" and no settings file can name it.
constexpr std::array<std::pair<Action, std::string_view>, 7> kNames{{{Action::Jump, "jump"},
                                                                     {Action::Fight, "fight"},
                                                                     {Action::Confirm, "confirm"},
                                                                     {Action::Back, "back"},
                                                                     {Action::Pause, "pause"},
                                                                     {Action::Fullscreen, "fullscreen"},
                                                                     {Action::Screenshot, "screenshot"}}};

// Replaces the inputs of every action named in `section` by the inputs listed there.
template <class Input>
[[nodiscard]] bool ReadSection(const nlohmann::json& section, const char* what, std::map<Input, Action>& table,
                 Input (*fromName)(const char*), Input none, const std::string& source, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = source + ": \"" + what + "\": " + why;
    return false;
  };
  if (!section.is_object()) return fail("expected an object of action: [names]");
  for (const auto& [name, list] : section.items()) {
    const std::optional<Action> action = ActionFromName(name);
    if (!action) return fail("unknown action \"" + name + "\"");
    if (!list.is_array()) return fail("\"" + name + "\": expected a list of names");
    // The listed inputs replace the action's defaults rather than add to them, so an empty list
    // leaves the action with no input.
    std::erase_if(table, [&](const auto& entry) { return entry.second == *action; });
    for (const auto& item : list) {
      if (!item.is_string()) return fail("\"" + name + "\": expected a list of names");
      const std::string text = item.template get<std::string>();
      const Input input = fromName(text.c_str());
      if (input == none) return fail("\"" + name + "\": unknown name \"" + text + "\"");
      // This also takes the input from another action that held it by default: "fight": ["Left"]
      // alone leaves jump with only the A key.
      table[input] = *action;
    }
  }
  return true;
}

// SDL answers SDLK_UNKNOWN for a name it does not know, which is the `none` value Parse passes to
// ReadSection.
SDL_Keycode KeyFromName(const char* name) { return SDL_GetKeyFromName(name); }
SDL_GameControllerButton ButtonFromName(const char* name) { return SDL_GameControllerGetButtonFromString(name); }

// Two actions listed for one input: the one named last would win silently.
template <class Input>
bool Unshared(const nlohmann::json& section, const std::map<Input, Action>& table, Input (*fromName)(const char*),
              const char* what, const std::string& source, std::string* error) {
  for (const auto& [name, list] : section.items()) {
    for (const auto& item : list) {
      const std::string text = item.template get<std::string>();
      // Needs a section that ReadSection has accepted: the items are then known to be strings and
      // their inputs are in the table, so at() finds them.
      const Action bound = table.at(fromName(text.c_str()));
      // With A listed under both fight and jump, the table holds whichever was stored last, and
      // the mismatch shows up when the other action's list is walked. The same input twice under
      // one action passes.
      if (ActionName(bound) != name) {
        if (error) *error = source + ": \"" + what + "\": \"" + text + "\" is listed for both " + std::string(ActionName(bound)) + " and " + name;
        return false;
      }
    }
  }
  return true;
}

// The name becomes one directory name under Themes/, so slashes and dots are refused and "../x"
// cannot lead elsewhere. Capitals and names over 40 characters are refused too.
bool PlainName(const std::string& s) {
  if (s.empty() || s.size() > 40) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

std::string_view ActionName(Action action) {
  for (const auto& [a, name] : kNames) {
    if (a == action) return name;
  }
  return "?";
}

std::optional<Action> ActionFromName(std::string_view name) {
  for (const auto& [a, n] : kNames) {
    if (n == name) return a;
  }
  return std::nullopt;
}

Bindings Bindings::Defaults() {
  Bindings b;
  b.keys = {{SDLK_LEFT, Action::Jump},       {SDLK_a, Action::Jump},        {SDLK_RIGHT, Action::Fight},
            {SDLK_d, Action::Fight},         {SDLK_SPACE, Action::Confirm}, {SDLK_RETURN, Action::Confirm},
            {SDLK_KP_ENTER, Action::Confirm}, {SDLK_ESCAPE, Action::Back},  {SDLK_p, Action::Pause},
            {SDLK_F11, Action::Fullscreen},  {SDLK_F12, Action::Screenshot}};
  b.buttons = {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, Action::Jump},     {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Action::Jump},
               {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Action::Fight},   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Action::Fight},
               {SDL_CONTROLLER_BUTTON_A, Action::Confirm},          {SDL_CONTROLLER_BUTTON_B, Action::Back},
               {SDL_CONTROLLER_BUTTON_START, Action::Pause}};
  return b;
}

std::optional<Action> Bindings::ForKey(SDL_Keycode key) const {
  auto it = keys.find(key);
  return it == keys.end() ? std::nullopt : std::optional<Action>(it->second);
}

std::optional<Action> Bindings::ForButton(SDL_GameControllerButton button) const {
  auto it = buttons.find(button);
  return it == buttons.end() ? std::nullopt : std::optional<Action>(it->second);
}

// A bare file name has an empty parent path, which gives "settings.json" in the working directory.
std::filesystem::path DesktopSettings::FileBeside(const std::filesystem::path& prefsFile) {
  return prefsFile.parent_path() / "settings.json";
}

std::optional<DesktopSettings> DesktopSettings::Load(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return DesktopSettings{};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  // Streaming an empty file sets the fail bit because no characters are copied, so an empty file
  // is also reported as unreadable.
  if (!in || !(text << in.rdbuf())) {
    if (error) *error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  return Parse(text.str(), file.string(), error);
}

std::optional<DesktopSettings> DesktopSettings::Parse(std::string_view text, const std::string& source,
                                                      std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<DesktopSettings> {
    if (error) *error = source + ": " + why;
    return std::nullopt;
  };
  // The last argument turns exceptions off; bad text comes back as a discarded value instead.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return fail("not valid JSON");
  if (!j.is_object()) return fail("expected an object");
  DesktopSettings s;
  for (const auto& [key, value] : j.items()) {
    if (key == "keys") {
      // The order matters: Unshared relies on the checks and table entries that ReadSection has
      // made.
      if (!ReadSection<SDL_Keycode>(value, "keys", s.bindings.keys, KeyFromName, SDLK_UNKNOWN, source, error) ||
          !Unshared<SDL_Keycode>(value, s.bindings.keys, KeyFromName, "keys", source, error))
        return std::nullopt;
    } else if (key == "controller") {
      if (!ReadSection<SDL_GameControllerButton>(value, "controller", s.bindings.buttons, ButtonFromName,
                                                 SDL_CONTROLLER_BUTTON_INVALID, source, error) ||
          !Unshared<SDL_GameControllerButton>(value, s.bindings.buttons, ButtonFromName, "controller", source, error))
        return std::nullopt;
    } else if (key == "reducedMotion") {
      if (!value.is_boolean()) return fail("\"reducedMotion\": expected true or false");
      s.reducedMotion = value.get<bool>();
    } else if (key == "theme") {
      if (!value.is_string()) return fail("\"theme\": expected a name");
      s.theme = value.get<std::string>();
      // "default" means the same as leaving the theme out, so a set with that very name cannot be
      // chosen.
      if (s.theme == "default") s.theme.clear();
      if (!s.theme.empty() && !PlainName(s.theme)) return fail("\"theme\": \"" + s.theme + "\" is not a theme name");
    } else {
      return fail("unknown setting \"" + key + "\"");
    }
  }
  return s;
}

bool ApplyThemeSet(const std::string& name, std::string* error) {
  if (name.empty()) return true;
  std::vector<std::filesystem::path> roots;
  // Themed directories keep the order of their roots. With roots A and B both holding the set, the
  // new list is A's themed directory, B's themed directory, A, B.
  for (const std::filesystem::path& root : engine::Resources::Roots()) {
    std::error_code ec;
    if (std::filesystem::is_directory(root / "Themes" / name, ec)) roots.push_back(root / "Themes" / name);
  }
  if (roots.empty()) {
    if (error) *error = "theme set \"" + name + "\": not found under Themes/ in the asset roots";
    return false;
  }
  const std::vector<std::filesystem::path>& game = engine::Resources::Roots();
  // The game's own roots stay behind the themed ones, so a file the set does not have is still
  // found there.
  roots.insert(roots.end(), game.begin(), game.end());
  engine::Resources::SetRoots(std::move(roots));
  return true;
}

}  // namespace stepfight::desktop
