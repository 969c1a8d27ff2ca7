/*
 * Turns key presses into clicks on UI buttons. ApplyShortcuts reads the frame's keys,
 * ShortcutTarget picks a button from those reachable at that moment, and Press sends it the
 * pointer events. Nothing is cached between presses, so each shortcut is matched against the
 * screen as it then stands.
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
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace stepfight::desktop {

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for non-ASCII bytes.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

glm::vec2 Centre(const engine::ui::Button& b) { return engine::ui::FrameOf(b.GetNode()).ScreenRect().Center(); }

// Bottom first, in draw order.
std::vector<engine::ui::Button*> ReachableButtons() {
  std::vector<engine::ui::Button*> out;
  for (engine::ui::Canvas* c : engine::ui::Canvas::RootsInDrawOrder()) {
    for (engine::ui::Button* b : c->GetNode().GetComponentsInChildren<engine::ui::Button>()) {
      if (engine::ui::EventSystem::Reachable(*b)) out.push_back(b);
    }
  }
  return out;
}

// The first button whose node name contains one of `words` (earlier words first).
template <std::size_t N>
engine::ui::Button* Named(const std::vector<engine::ui::Button*>& buttons, const std::array<const char*, N>& words) {
  // Words form the outer loop, so an earlier word wins over a later one wherever their buttons
  // lie; for the same word the bottommost button wins. Only the node name is lowered, so the words
  // must be given in lower case.
  for (const char* w : words) {
    for (engine::ui::Button* b : buttons) {
      if (Lower(b->GetNode().Name()).find(w) != std::string::npos) return b;
    }
  }
  return nullptr;
}

// A pause button the screen keeps hidden, where nothing is drawn over its place that takes
// presses (no pop-up's ground, no other button).
engine::ui::Button* HiddenPause() {
  for (engine::ui::Canvas* c : engine::ui::Canvas::RootsInDrawOrder()) {
    for (engine::ui::Button* b : c->GetNode().GetComponentsInChildren<engine::ui::Button>(true)) {
      const engine::Node& n = b->GetNode();
      // Accepts only a button switched off by its own flag under an active parent; one hidden
      // along with its whole screen is passed over.
      if (n.ActiveSelf() || n.Parent() == nullptr || !n.Parent()->ActiveInHierarchy() || !b->interactable ||
          !engine::ui::CanvasGroup::AllowsInteraction(n))
        continue;
      if (Lower(n.Name()).find("pause") == std::string::npos) continue;
      if (engine::ui::Raycast(Centre(*b)) == nullptr) return b;
    }
  }
  return nullptr;
}

// The centre is taken once, so all three events carry the same point even if a handler moves the
// button.
void Press(engine::ui::Button& b) {
  const glm::vec2 p = Centre(b);
  b.OnPointerDown(p);
  b.OnPointerUp(p);
  b.OnPointerClick(p);
}

}  // namespace

engine::ui::Button* ShortcutTarget(Shortcut which) {
  const std::vector<engine::ui::Button*> buttons = ReachableButtons();
  if (which == Shortcut::Back) {
    return Named(buttons, std::array{"close", "back", "pause", "resume", "home", "skip"});
  }
  if (which == Shortcut::Pause) {
    // Resume is tried first, so it wins when a pause button is reachable too. The hidden button is
    // the last resort.
    if (engine::ui::Button* b = Named(buttons, std::array{"resume", "pause"})) return b;
    return HiddenPause();
  }
  if (buttons.empty()) return nullptr;
  // The default the screen marked; the topmost when two screens each show theirs.
  auto marked = std::find_if(buttons.rbegin(), buttons.rend(), [](const engine::ui::Button* b) { return b->isDefault; });
  return marked == buttons.rend() ? nullptr : *marked;
}

bool ApplyShortcut(Shortcut which) {
  engine::ui::Button* b = ShortcutTarget(which);
  if (b == nullptr) return false;
  Press(*b);
  return true;
}

void ApplyShortcuts() {
  using engine::Input;
  using engine::Key;
  // While a text field has the focus, all shortcuts are skipped, Esc included.
  if (engine::ui::EventSystem::Focused()) return;  // keys are typing then
  if (Input::KeyDownThisFrame(Key::Escape)) ApplyShortcut(Shortcut::Back);
  // Space and Enter in the same frame count as one confirmation. The target is looked up after any
  // Esc press above has been handled, so it reflects what that press changed.
  if (Input::KeyDownThisFrame(Key::Space) || Input::KeyDownThisFrame(Key::Enter)) ApplyShortcut(Shortcut::Confirm);
  if (Input::KeyDownThisFrame(Key::Pause)) ApplyShortcut(Shortcut::Pause);
}

}  // namespace stepfight::desktop
