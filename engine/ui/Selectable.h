#pragma once
// Base of the widgets that take pointer input: the interactable switch, the graphic that shows
// the state, and the pointer hooks the event system calls.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

class Selectable : public Component {
 public:
  const char* TypeName() const override { return "Selectable"; }

  bool Interactable() const { return interactable; }
  void SetInteractable(bool on);
  // Interactable, enabled on an active node, and not under a non-interactable group.
  bool IsInteractable() const;
  bool IsPressed() const { return pressed_; }

  Graphic* TargetGraphic() const { return targetGraphic.Get(); }
  void SetTargetGraphic(Graphic* g) { targetGraphic = Ref<Graphic>(g); }

  // Pointer hooks (screen points); called by the event system.
  virtual void OnPointerDown(glm::vec2 screenPoint);
  virtual void OnPointerUp(glm::vec2 screenPoint);
  virtual void OnPointerClick(glm::vec2 /*screenPoint*/) {}
  virtual void OnDrag(glm::vec2 /*screenPoint*/) {}

  void Awake() override;
  void OnDisable() override;
  void Update() override { RefreshTint(); }

  bool interactable = true;
  Ref<Graphic> targetGraphic;
  glm::vec4 normalColor{1.f};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.f};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

 protected:
  void RefreshTint();

 private:
  bool pressed_ = false;
};

class Button : public Selectable {
 public:
  const char* TypeName() const override { return "Button"; }

  // Raised on release over the button that the pointer went down on.
  UiEvent<> onClick;
  // Raised at the pointer going down over the button.
  UiEvent<> onPointerDown;
  // The screen's default button: the one a keyboard's confirm key (or any other input that
  // confirms) presses. A screen marks at most one.
  bool isDefault = false;

  void OnPointerDown(glm::vec2 screenPoint) override;
  void OnPointerClick(glm::vec2 screenPoint) override;
};

}  // namespace engine::ui
