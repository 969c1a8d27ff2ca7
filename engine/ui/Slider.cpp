/*
 * Holds a number within a range and shows it by moving the anchors of the fill and handle. Pointer
 * positions become a fraction of the slider's screen width, then a value, and pass through Apply,
 * which limits the value, redraws and notifies.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"

namespace engine::ui {

float Slider::Clean(float v) const {
  // std::clamp needs its bounds in order, while the range may run backwards.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::Apply(float v, bool notify) {
  v = Clean(v);
  // Compared after cleaning: with whole numbers, 3.2 on a slider at 3 raises nothing.
  bool changed = v != value_;
  value_ = v;
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Apply(v, true); }
void Slider::SetValueWithoutNotify(float v) { Apply(v, false); }
void Slider::SetMinValue(float v) {
  minValue = v;
  // The current value may now lie outside the range, so it is limited again.
  Apply(value_, true);
}
void Slider::SetMaxValue(float v) {
  maxValue = v;
  Apply(value_, true);
}

float Slider::NormalizedValue() const {
  if (maxValue == minValue) return 0.f;
  // From 2 to 10, value 4 gives 0.25; from 10 down to 0 it gives 0.6.
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * std::clamp(n, 0.f, 1.f)); }

void Slider::UpdateVisuals() {
  float n = NormalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    fill->SetAnchorMin({0.f, fill->AnchorMin().y});
    fill->SetAnchorMax({n, fill->AnchorMax().y});
  }
  if (RectTransform* handle = handleRect.Get()) {
    handle->SetAnchorMin({n, handle->AnchorMin().y});
    handle->SetAnchorMax({n, handle->AnchorMax().y});
  }
}

void Slider::SetFromPoint(glm::vec2 screenPoint) {
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->ScreenRect();
  if (r.Width() <= 0.f) return;
  SetNormalizedValue((screenPoint.x - r.min.x) / r.Width());
}

void Slider::OnPointerDown(glm::vec2 screenPoint) {
  Selectable::OnPointerDown(screenPoint);
  SetFromPoint(screenPoint);
}

void Slider::OnDrag(glm::vec2 screenPoint) { SetFromPoint(screenPoint); }

void Slider::Awake() {
  Selectable::Awake();
  // Limits the authored value without raising onValueChanged.
  value_ = Clean(value_);
  UpdateVisuals();
}

}  // namespace engine::ui
