/*
 * Turns Escape, Space and Enter into clicks on the button the player most likely means. Each
 * lookup walks the canvases afresh, keeps the buttons a pointer could hit, and chooses among them
 * by name, by pointer position or because only one is left. Nothing is stored between frames, so a
 * press acts on the screen as it stands at that moment.
 */
#include "app/desktop/Shortcuts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace stepfight::desktop {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, which a plain char may hold for non-ASCII
  // bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

glm::vec2 Centre(const engine::ui::Button& b) { return engine::ui::FrameOf(b.GetNode()).ScreenRect().Center(); }

bool Reachable(engine::ui::Button& b) {
  if (!b.IsInteractable()) return false;
  // The hit graphic need not be the button's own: it counts when its handler resolves to this
  // button.
  engine::ui::Graphic* hit = engine::ui::Raycast(Centre(b));
  return hit && engine::ui::EventSystem::HandlerFor(hit) == &b;
}

std::vector<engine::ui::Button*> ReachableButtons() {
  std::vector<engine::ui::Button*> out;
  for (engine::ui::Canvas* c : engine::ui::Canvas::RootsInDrawOrder()) {
    for (engine::ui::Button* b : c->GetNode().GetComponentsInChildren<engine::ui::Button>()) {
      if (Reachable(*b)) out.push_back(b);
    }
  }
  return out;
}

// The first button whose node name contains one of `words` (earlier words first).
template <std::size_t N>
engine::ui::Button* Named(const std::vector<engine::ui::Button*>& buttons, const std::array<const char*, N>& words) {
  // Words form the outer loop, so "close" wins over "back" whatever the order of the buttons.
  // Names are lowered first, so the words must be lower case.
  for (const char* w : words) {
    for (engine::ui::Button* b : buttons) {
      if (Lower(b->GetNode().Name()).find(w) != std::string::npos) return b;
    }
  }
  return nullptr;
}

void Press(engine::ui::Button& b) {
  // Taken once, so all three events share a point even if a handler moves the button.
  const glm::vec2 p = Centre(b);
  b.OnPointerDown(p);
  b.OnPointerUp(p);
  b.OnPointerClick(p);
}

}  // namespace

engine::ui::Button* ShortcutTarget(Shortcut which) {
  const std::vector<engine::ui::Button*> buttons = ReachableButtons();
  if (buttons.empty()) return nullptr;
  if (which == Shortcut::Back) {
    return Named(buttons, std::array{"close", "back", "pause", "resume", "home", "skip"});
  }
  if (engine::ui::Graphic* hit = engine::ui::Raycast(engine::Input::PointerPosition())) {
    auto* under = dynamic_cast<engine::ui::Button*>(engine::ui::EventSystem::HandlerFor(hit));
    // The pointer may touch a visible edge of a button whose centre is covered, or one that is not
    // interactable; neither is in the list.
    if (under && std::find(buttons.begin(), buttons.end(), under) != buttons.end()) return under;
  }
  if (engine::ui::Button* b = Named(buttons, std::array{"ok", "next", "start", "resume", "continue"})) return b;
  // With several unnamed candidates nothing is pressed.
  return buttons.size() == 1 ? buttons.front() : nullptr;
}

void ApplyShortcuts() {
  using engine::Input;
  using engine::Key;
  if (engine::ui::EventSystem::Focused()) return;  // keys are typing then
  if (Input::KeyDownThisFrame(Key::Escape)) {
    // Each key looks up its own target, so a Space in the same frame sees the screen as the Escape
    // click left it.
    if (engine::ui::Button* b = ShortcutTarget(Shortcut::Back)) Press(*b);
  }
  if (Input::KeyDownThisFrame(Key::Space) || Input::KeyDownThisFrame(Key::Enter)) {
    if (engine::ui::Button* b = ShortcutTarget(Shortcut::Confirm)) Press(*b);
  }
}

}  // namespace stepfight::desktop
