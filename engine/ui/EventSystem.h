#pragma once
// Turns the primary pointer into widget events once per frame: at pointer-down the raycast
// picks the widget under the pointer (press), at pointer-up a click goes to that widget when
// the pointer is released over it again. Also routes typed text to the focused input field.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Node;
}

namespace engine::ui {

class Graphic;
class InputField;
class Selectable;

class EventSystem : public Component {
 public:
  const char* TypeName() const override { return "EventSystem"; }

  // The most recently enabled event system (nullptr when none).
  static EventSystem* Current();

  // The enabled widget that handles events for `hit`: the nearest on its node or above.
  static Selectable* HandlerFor(const Graphic* hit);
  // Interactable and on top where it is drawn: a press at its centre would reach it (widgets
  // under a popup are not reachable).
  static bool Reachable(const Selectable& widget);

  // The input field receiving typed text.
  static InputField* Focused();
  static void SetFocused(InputField* field);
  // Typed text and erasures for the focused field: fed to the engine's input as Text and Erase
  // events (so a recording keeps them), the next frame's update applies them. Text typed with
  // no field focused is dropped.
  static void FeedText(const std::string& utf8);
  static void FeedBackspace();

  // The widget pressed and not yet released.
  Selectable* Pressed() const { return pressed_.Get(); }
  // What the last pointer-down hit (nullptr: nothing).
  Graphic* LastPressHit() const { return lastPressHit_.Get(); }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Ref<Selectable> pressed_;
  Ref<Graphic> lastPressHit_;
};

}  // namespace engine::ui
