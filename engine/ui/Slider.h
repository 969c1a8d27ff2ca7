#pragma once
// A value between a minimum and a maximum, shown by a fill rectangle (and an optional handle)
// and set by pressing or dragging along the slider's width.
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

class Slider : public Selectable {
 public:
  const char* TypeName() const override { return "Slider"; }

  float Value() const { return value_; }
  // Clamped to [min, max] (rounded when whole numbers); raises onValueChanged on change.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // Authored value, checked against the range when the slider wakes.
  void AuthorValue(float v) { value_ = v; }
  float MinValue() const { return minValue; }
  float MaxValue() const { return maxValue; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  // Position of the value between min and max, 0 to 1.
  float NormalizedValue() const;
  void SetNormalizedValue(float n);

  void OnPointerDown(glm::vec2 screenPoint) override;
  void OnDrag(glm::vec2 screenPoint) override;
  void Awake() override;

  UiEvent<float> onValueChanged;

  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;

 private:
  float Clean(float v) const;
  void Apply(float v, bool notify);
  void UpdateVisuals();
  void SetFromPoint(glm::vec2 screenPoint);

  float value_ = 0.f;
};

}  // namespace engine::ui
