#pragma once
// Easing curves for tweens: map linear progress t in [0, 1] to eased progress
// (0 at t = 0, 1 at t = 1; the Back and Elastic curves go beyond [0, 1] in between).
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// Eased progress for linear progress `t` (clamped to [0, 1]).
float EaseValue(Ease ease, float t);

// Reduced motion (a player's setting, off by default): the curves that overshoot or bounce
// (Back, Elastic, Bounce) ease as the Cubic curve of the same direction, so nothing springs
// past its end. Process-wide; reset with the engine's state.
void SetReducedMotion(bool on);
bool ReducedMotion();
// The curve `ease` is played as under reduced motion.
Ease CalmEase(Ease ease);

// "OutBack" and back; unknown names give none.
std::string_view EaseName(Ease ease);
[[nodiscard]] std::optional<Ease> EaseFromName(std::string_view name);

// Authored ease fields read a name ("OutQuad") or the curve's number.
class RefResolver;
template <class T, class Enable>
struct FieldCodec;
template <>
struct FieldCodec<Ease, void> {
  static void Read(const nlohmann::json& j, Ease& out, RefResolver& r, const std::string& field);
};

}  // namespace engine
