/*
 * Shows the interactable switch, the groups' say and the pressed state as a tint on the target
 * graphic. Update repeats RefreshTint, so changes made straight to the public fields or to a group
 * show up too.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"

namespace engine::ui {

void Selectable::SetInteractable(bool on) {
  interactable = on;
  if (!on) pressed_ = false;
  RefreshTint();
}

bool Selectable::IsInteractable() const {
  return interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(GetNode());
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
  RefreshTint();
}

void Selectable::OnDisable() {
  pressed_ = false;
  // Set directly, since RefreshTint could choose the disabled colour here.
  if (Graphic* g = targetGraphic.Get()) g->SetStateTint(normalColor);
}

void Selectable::OnPointerDown(glm::vec2) {
  pressed_ = true;
  RefreshTint();
}

void Selectable::OnPointerUp(glm::vec2) {
  pressed_ = false;
  RefreshTint();
}

void Selectable::RefreshTint() {
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  if (!interactable || !CanvasGroup::AllowsInteraction(GetNode())) {
    g->SetStateTint(disabledColor);
  } else {
    g->SetStateTint(pressed_ ? pressedColor : normalColor);
  }
}

void Button::OnPointerDown(glm::vec2 screenPoint) {
  // The base goes first, so listeners already find the button pressed.
  Selectable::OnPointerDown(screenPoint);
  onPointerDown.Invoke();
}

void Button::OnPointerClick(glm::vec2) { onClick.Invoke(); }

}  // namespace engine::ui
