#include "app/desktop/Pose.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Node.h"

namespace stepfight::desktop {

namespace {
constexpr float kPi = 3.14159265358979f;

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
}  // namespace

Limb LimbOf(std::string_view name) {
  if (name.empty()) return Limb::None;
  const char side = name.back();
  if (side != 'L' && side != 'R') return Limb::None;
  if (StartsWith(name, "Arm")) return side == 'L' ? Limb::ArmL : Limb::ArmR;
  if (StartsWith(name, "Leg")) return side == 'L' ? Limb::LegL : Limb::LegR;
  return Limb::None;
}

PoseAngles PoseFor(std::string_view state, float time, float length) {
  PoseAngles p;
  const float t = length > 0.f ? std::clamp(time / length, 0.f, 1.f) : 0.f;
  const float hump = std::sin(t * kPi);  // 0 → 1 → 0 over the state
  if (state == "Idle") {
    const float breathe = std::sin(time * 2.f * kPi * 0.8f);
    p.arm[0] = p.arm[1] = 4.f * breathe;
  } else if (state == "Move") {
    const float swing = std::sin(time * 2.f * kPi / std::max(length, 0.1f));
    p.arm[0] = 35.f * swing;
    p.arm[1] = -35.f * swing;
    p.leg[0] = -30.f * swing;
    p.leg[1] = 30.f * swing;
  } else if (StartsWith(state, "Atk")) {
    // Odd attacks punch with the right arm, even ones kick with the right leg.
    const int n = state.size() > 3 ? state[3] - '0' : 1;
    if (n % 2 == 1) {
      p.arm[1] = 90.f * hump;
      p.arm[0] = -20.f * hump;
    } else {
      p.leg[1] = 80.f * hump;
      p.arm[0] = p.arm[1] = -25.f * hump;
    }
    p.body.x = 8.f * hump;
  } else if (state == "Jump") {
    p.bodyLift = 0.6f * hump;
    p.leg[0] = p.leg[1] = 50.f * hump;
    p.arm[0] = p.arm[1] = -60.f * hump;
  } else if (state == "ByHit") {
    p.body.x = -18.f * hump;
    p.arm[0] = p.arm[1] = -40.f * hump;
  } else if (StartsWith(state, "Die")) {
    p.body.x = -85.f * std::min(t * 2.f, 1.f);
    p.arm[0] = p.arm[1] = -70.f * std::min(t * 2.f, 1.f);
  }
  return p;
}

glm::mat4 PosedMatrix(const engine::Node& part, const engine::Node& figure, const PoseAngles& pose) {
  // The figure's own pose: a lean about its feet (its origin) and a lift.
  const glm::mat4 figureWorld = figure.WorldMatrix();
  glm::mat4 lean = glm::translate(glm::mat4(1.f), glm::vec3(0.f, pose.bodyLift, 0.f)) *
                   glm::mat4_cast(glm::quat(glm::radians(pose.body)));
  // The part relative to the figure, with a limb swung about its upper end.
  const glm::mat4 relative = glm::inverse(figureWorld) * part.WorldMatrix();
  float swing = 0.f;
  switch (LimbOf(part.Name())) {
    case Limb::ArmL: swing = pose.arm[0]; break;
    case Limb::ArmR: swing = pose.arm[1]; break;
    case Limb::LegL: swing = pose.leg[0]; break;
    case Limb::LegR: swing = pose.leg[1]; break;
    case Limb::None: break;
  }
  glm::mat4 limb(1.f);
  if (swing != 0.f) {
    // Upper end of a unit-height-2 primitive (capsule/cylinder) scaled by the part.
    const glm::vec3 top = glm::vec3(relative * glm::vec4(0.f, 1.f, 0.f, 1.f));
    // Forward is +z: a positive swing raises the limb's far end towards +z (rotation about -x).
    limb = glm::translate(glm::mat4(1.f), top) * glm::rotate(glm::mat4(1.f), glm::radians(-swing), glm::vec3(1, 0, 0)) *
           glm::translate(glm::mat4(1.f), -top);
  }
  return figureWorld * lean * limb * relative;
}

const engine::Animator* PosingAnimator(const engine::Node& part) {
  const engine::Animator* animator = part.GetComponentInParent<engine::Animator>();
  return animator && animator->Controller() && animator->IsActiveAndEnabled() ? animator : nullptr;
}

PoseAngles CurrentPose(const engine::Animator& animator) {
  return PoseFor(animator.CurrentStateName(), animator.StateTime(), animator.CurrentStateInfo().length);
}

glm::mat4 DrawnMatrix(const engine::Node& part) {
  const engine::Animator* animator = PosingAnimator(part);
  return animator ? PosedMatrix(part, animator->GetNode(), CurrentPose(*animator)) : part.WorldMatrix();
}

}  // namespace stepfight::desktop
