/*
 * Maps a progress value from 0 to 1 onto an eased value, and converts curves to and from their
 * names and JSON fields. EaseValue does the arithmetic, first swapping springy curves through
 * CalmEase when the reduced-motion flag in EngineState is on. One name table serves EaseName,
 * EaseFromName and the JSON reader, so its order has to agree with the enum's numeric values.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/EngineState.h"
#include "engine/math/Math.h"

namespace engine {
namespace {

// Sets the overshoot: with this value InBack dips to about -0.1 near t = 0.42 before rising.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas, each reaching 1 where it hands over to the next. Because n equals d squared, the
// first gives exactly 1 at t = 1/d; there the second is half a unit of 1/d from its centre, giving
// 0.25 + 0.75 = 1.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.f / d) return n * t * t;
  if (t < 2.f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Indexed by the enum's value, so a new curve needs its name at the matching position.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",    "InSine",     "OutSine",      "InOutSine",  "InQuad",    "OutQuad",     "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",    "OutQuart",  "InOutQuart",  "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",       "OutExpo",    "InOutExpo", "InCirc",      "OutCirc",
    "InOutCirc", "InBack",     "OutBack",      "InOutBack",  "InElastic", "OutElastic",  "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce"};

}  // namespace

namespace {
struct MotionState {
  bool reduced = false;
};
}  // namespace

void SetReducedMotion(bool on) { EngineState::Part<MotionState>().reduced = on; }
bool ReducedMotion() { return EngineState::Part<MotionState>().reduced; }

// Keeps the in/out direction but picks a cubic, which stays within 0 to 1 and never reverses.
Ease CalmEase(Ease ease) {
  switch (ease) {
    case Ease::InBack: case Ease::InElastic: case Ease::InBounce: return Ease::InCubic;
    case Ease::OutBack: case Ease::OutElastic: case Ease::OutBounce: return Ease::OutCubic;
    case Ease::InOutBack: case Ease::InOutElastic: case Ease::InOutBounce: return Ease::InOutCubic;
    default: return ease;
  }
}

// Back and Elastic results can leave 0 to 1, so callers must tolerate overshoot. A NaN passes both
// the clamp and the end test and comes out as NaN.
float EaseValue(Ease ease, float t) {
  t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);  // Clamp01 without the call
  // Needed for exact ends: the InExpo formula would give 2^-10, about 0.001, at t = 0.
  if (t == 0.f || t == 1.f) return t;  // every curve starts at 0 and ends at 1
  // The comparison relies on the Back, Elastic and Bounce curves coming last in the enum; for the
  // others the flag is not looked up.
  if (ease >= Ease::InBack && ReducedMotion()) ease = CalmEase(ease);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.f - std::cos(t * kPi / 2.f);
    case Ease::OutSine: return std::sin(t * kPi / 2.f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.f) / 2.f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.f - (1.f - t) * (1.f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : 1.f - std::pow(-2.f * t + 2.f, 2.f) / 2.f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.f - std::pow(1.f - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4.f * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 3.f) / 2.f;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1.f - std::pow(1.f - t, 4.f);
    case Ease::InOutQuart: return t < 0.5f ? 8.f * std::pow(t, 4.f) : 1.f - std::pow(-2.f * t + 2.f, 4.f) / 2.f;
    case Ease::InQuint: return std::pow(t, 5.f);
    case Ease::OutQuint: return 1.f - std::pow(1.f - t, 5.f);
    case Ease::InOutQuint: return t < 0.5f ? 16.f * std::pow(t, 5.f) : 1.f - std::pow(-2.f * t + 2.f, 5.f) / 2.f;
    case Ease::InExpo: return std::pow(2.f, 10.f * t - 10.f);
    case Ease::OutExpo: return 1.f - std::pow(2.f, -10.f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.f, 20.f * t - 10.f) / 2.f : (2.f - std::pow(2.f, -20.f * t + 10.f)) / 2.f;
    case Ease::InCirc: return 1.f - std::sqrt(1.f - t * t);
    case Ease::OutCirc: return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
    case Ease::InOutCirc:
      return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) / 2.f
                      : (std::sqrt(1.f - std::pow(-2.f * t + 2.f, 2.f)) + 1.f) / 2.f;
    case Ease::InBack: return (kBack + 1.f) * t * t * t - kBack * t * t;
    case Ease::OutBack: return 1.f + (kBack + 1.f) * std::pow(t - 1.f, 3.f) + kBack * std::pow(t - 1.f, 2.f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2.f * t, 2.f) * ((kBackInOut + 1.f) * 2.f * t - kBackInOut)) / 2.f
                      : (std::pow(2.f * t - 2.f, 2.f) * ((kBackInOut + 1.f) * (t * 2.f - 2.f) + kBackInOut) + 2.f) / 2.f;
    case Ease::InElastic:
      return -std::pow(2.f, 10.f * t - 10.f) * std::sin((t * 10.f - 10.75f) * (2.f * kPi / 3.f));
    case Ease::OutElastic:
      return std::pow(2.f, -10.f * t) * std::sin((t * 10.f - 0.75f) * (2.f * kPi / 3.f)) + 1.f;
    case Ease::InOutElastic: {
      // With this factor the sine is -1 at t = 0.5, so both halves meet at 0.5.
      constexpr float c = 2.f * kPi / 4.5f;
      return t < 0.5f ? -(std::pow(2.f, 20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * c)) / 2.f
                      : (std::pow(2.f, -20.f * t + 10.f) * std::sin((20.f * t - 11.125f) * c)) / 2.f + 1.f;
    }
    case Ease::InBounce: return 1.f - OutBounce(1.f - t);
    case Ease::OutBounce: return OutBounce(t);
    // Two half-size bounces joined at 0.5; t = 0.25 gives (1 - OutBounce(0.5)) / 2 = (1 -
    // 0.765625) / 2, about 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
  }
  // A value outside the enum behaves as Linear, matching the fallback in EaseName.
  return t;
}

std::string_view EaseName(Ease ease) {
  // A negative value turns into a huge unsigned one, so the single bound check covers it too.
  const auto i = static_cast<std::size_t>(ease);
  return i < kNames.size() ? kNames[i] : "Linear";
}

// Exact, case-sensitive match; the position found is the enum value.
std::optional<Ease> EaseFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Ease>(i);
  }
  return std::nullopt;
}

// Accepts a name or an integer index, so 5 and "OutQuad" mean the same. On failure it throws with
// the field's location and leaves `out` unchanged.
void FieldCodec<Ease, void>::Read(const nlohmann::json& j, Ease& out, RefResolver& r, const std::string& field) {
  if (j.is_string()) {
    if (auto e = EaseFromName(j.get<std::string>())) {
      out = *e;
      return;
    }
    throw LoadError(r.Where(field) + ": unknown ease \"" + j.get<std::string>() + "\"");
  }
  // A number written as 5.0 is a float to the JSON library, so it ends in the error below.
  if (j.is_number_integer()) {
    const int i = j.get<int>();
    if (i >= 0 && i < kEaseCount) {
      out = static_cast<Ease>(i);
      return;
    }
  }
  throw LoadError(r.Where(field) + ": expected an ease name such as \"OutQuad\"");
}

}  // namespace engine
