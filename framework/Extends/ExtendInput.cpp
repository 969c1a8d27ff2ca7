/*
 * Answers each query from touch 0 as engine::Input reports it at that moment, keeping no touch
 * data here; the only state is an on/off flag held in the engine state.
 */
#include "framework/Extends/ExtendInput.h"

#include "engine/core/EngineState.h"
#include "engine/core/Input.h"

namespace Orvex::Extends {

namespace {
struct InputSwitch {
  bool enabled = true;
};
}  // namespace

// Returned by reference, so assigning to the result flips the switch for later queries.
bool& ExtendInput::Enabled() { return engine::EngineState::Part<InputSwitch>().enabled; }

bool ExtendInput::isPressBegin() {
  return Enabled() && engine::Input::TouchCount() > 0 &&
         engine::Input::GetTouch(0).phase == engine::TouchPhase::Began;
}

bool ExtendInput::IsPress() {
  if (!Enabled() || engine::Input::TouchCount() == 0) return false;
  const engine::TouchPhase phase = engine::Input::GetTouch(0).phase;
  // Began is left out: on a touch's first frame isPressBegin is true and this is false.
  return phase == engine::TouchPhase::Moved || phase == engine::TouchPhase::Stationary ||
         phase == engine::TouchPhase::Ended;
}

glm::vec3 ExtendInput::GetPressPos() {
  if (!Enabled() || engine::Input::TouchCount() == 0) return glm::vec3(0.f);
  const glm::vec2 p = engine::Input::GetTouch(0).position;
  // A touch at (0, 0) gives the same result as no touch.
  return glm::vec3(p.x, p.y, 0.f);
}

glm::vec2 ExtendInput::GetMovePos() {
  if (engine::Input::TouchCount() == 0) return glm::vec2(0.f);
  return engine::Input::GetTouch(0).deltaPosition;
}

}  // namespace Orvex::Extends
