/*
 * Turns the pointer's state into press, drag, release and click calls on widgets, and passes typed
 * input to the focused field. The enabled systems and the focused field sit in shared engine
 * state, while each system holds its own pressed widget. Each update raycasts on a press, climbs
 * from the hit graphic to a widget, and remembers it until release.
 */
#include "engine/ui/EventSystem.h"
#include "engine/core/EngineState.h"

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/core/Node.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiParts.h"

namespace engine::ui {

namespace {
struct EventState {
  std::vector<Ref<EventSystem>> systems;
  Ref<InputField> focused;
};
EventState& Events() { return EngineState::Part<EventState>(); }
std::vector<Ref<EventSystem>>& Systems() { return Events().systems; }
Ref<InputField>& FocusedRef() { return Events().focused; }
}  // namespace

EventSystem* EventSystem::Current() {
  // Disabling takes a system off the list, so an entry goes empty only for a system freed
  // without being disabled; only the last entry counts, so empty ones are dropped from the end.
  auto& s = Systems();
  while (!s.empty() && !s.back()) s.pop_back();
  return s.empty() ? nullptr : s.back().Get();
}

void EventSystem::OnEnable() { Systems().push_back(Ref<EventSystem>(this)); }

void EventSystem::OnDisable() {
  // Erases by identity, so systems can be disabled in any order and the last one left becomes
  // current.
  std::erase_if(Systems(), [this](const Ref<EventSystem>& r) { return !r || r.Get() == this; });
  // The held widget gets its release but no click, so it isn't left pressed.
  if (Selectable* s = pressed_.Get()) s->OnPointerUp(Input::PointerPosition());
  pressed_.Reset();
}

Selectable* EventSystem::HandlerFor(const Graphic* hit) {
  if (!hit) return nullptr;
  for (const Node* n = &hit->GetNode(); n; n = n->Parent()) {
    for (const auto& c : n->Components()) {
      if (!(RolesOf(*c) & kSelectableRole)) continue;
      auto* s = static_cast<Selectable*>(c.get());
      // A disabled widget is passed over for one further up, but an enabled, non-interactable one
      // is returned and so absorbs the press.
      if (s->IsActiveAndEnabled()) return s;
    }
  }
  return nullptr;
}

bool EventSystem::Reachable(const Selectable& widget) {
  if (!widget.IsInteractable()) return false;
  // A rectangle from (100, 200) to (300, 260) is probed at (200, 230); a hit on a child label
  // still counts, since the handler search climbs to the widget.
  const glm::vec2 centre = FrameOf(widget.GetNode()).ScreenRect().Center();
  return HandlerFor(Raycast(centre)) == &widget;
}

InputField* EventSystem::Focused() { return FocusedRef().Get(); }
void EventSystem::SetFocused(InputField* field) { FocusedRef() = Ref<InputField>(field); }
void EventSystem::FeedText(const std::string& utf8) { Input::FeedText(utf8); }
void EventSystem::FeedBackspace() { Input::FeedErase(); }

void EventSystem::Update() {
  if (Current() != this) return;  // one system handles the pointer

  glm::vec2 p = Input::PointerPosition();
  if (Input::PointerDownThisFrame()) {
    Graphic* hit = Raycast(p);
    lastPressHit_ = Ref<Graphic>(hit);
    Selectable* target = HandlerFor(hit);
    InputField* focused = Focused();
    // Pressing empty space also ends editing, as the target is then null.
    if (focused && focused != target) focused->DeactivateInputField();
    pressed_.Reset();
    if (target && target->IsInteractable()) {
      pressed_ = Ref<Selectable>(target);
      target->OnPointerDown(p);
    }
  } else if (Selectable* s = pressed_.Get(); s && Input::PointerHeld()) {
    s->OnDrag(p);
  }
  // Not an else branch: a press and release within one frame still gives a click.
  if (Input::PointerUpThisFrame()) {
    if (Selectable* s = pressed_.Get()) {
      s->OnPointerUp(p);
      if (HandlerFor(Raycast(p)) == s && s->IsInteractable()) s->OnPointerClick(p);
    }
    pressed_.Reset();
  }

  if (!FocusedRef()) return;  // no field to watch; text typed now is dropped
  InputField* field = Focused();
  if (field && !field->IsInteractable()) {
    field->DeactivateInputField();
    field = nullptr;
  }
  if (field) {
    for (const InputEvent& e : Input::TypedThisFrame()) {
      if (e.kind == InputEvent::Kind::Erase) field->Backspace(); else field->Type(e.text);
    }
    // Checked after the typed events, so text from the same frame is applied before editing ends.
    if (Input::KeyDownThisFrame(Key::Enter)) field->DeactivateInputField();
  }
}

}  // namespace engine::ui
