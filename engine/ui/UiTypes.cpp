/*
 * Fills the component registry with the UI types, so that layout data can name them and set their
 * fields. The helper templates register a type, add the fields it shares with its relatives and,
 * for graphics and selectables, return the builder so that the type's own fields can follow. Plain
 * public members are bound directly; values that are private or need handling go through a setter
 * lambda. The strings are the keys that layouts use, so renaming one cuts off the data written
 * with it.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Tweener.h"

namespace engine::ui {

namespace {

template <class T>
ComponentTypeBuilder<T> Type(const char* name) {
  return ComponentRegistry::Instance().Register<T>(name);
}

// T must derive from Graphic, since the shared fields are bound through pointers to Graphic's
// members. The builder is still typed on T, which lets the caller chain setters that take a T.
template <class T>
ComponentTypeBuilder<T> GraphicType(const char* name) {
  auto b = Type<T>(name);
  b.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
  return b;
}

// Gives the pointer widgets the same switch, target graphic and state colours, so a field added
// here reaches Button, InputField and Slider together.
template <class T>
ComponentTypeBuilder<T> SelectableType(const char* name) {
  auto b = Type<T>(name);
  b.Field("interactable", &Selectable::interactable)
      .Field("targetGraphic", &Selectable::targetGraphic)
      .Field("normalColor", &Selectable::normalColor)
      .Field("pressedColor", &Selectable::pressedColor)
      .Field("disabledColor", &Selectable::disabledColor);
  return b;
}

// The end values are passed in because each tweener class declares its own `from` and `to`, while
// the other fields live in Tweener. V is deduced from both pointers, so the two must have one
// type: vec3 for position and scale, float for alpha, vec4 for colour.
template <class T, class V>
void TweenerType(const char* name, V T::*from, V T::*to) {
  auto b = Type<T>(name);
  b.Field("from", from)
      .Field("to", to)
      .Field("duration", &Tweener::duration)
      .Field("delay", &Tweener::delay)
      .Field("style", &Tweener::style)
      .Field("ease", &Tweener::ease)
      .Field("ignoreTimeScale", &Tweener::ignoreTimeScale)
      .Field("triggerType", &Tweener::triggerType)
      .Field("triggerGroup", &Tweener::triggerGroup)
      .Field("isNewLoop", &Tweener::isNewLoop)
      .Field("isPlayerPause", &Tweener::isPlayerPause);
  // The direction is stored as a private bool, hence a setter. The word `template` is required
  // because the type of b depends on T.
  b.template Setter<Tweener::Direction>("playDirection", [](T& t, const Tweener::Direction& d) { t.SetPlayDirection(d); });
}

}  // namespace

void RegisterUiTypes() {
  static bool done = false;
  // Later calls leave here, so no type is registered twice.
  if (done) return;
  done = true;

  // Position and offsets use the Author methods because an offset mixes position, size and pivot:
  // at position 0 with size 100 and pivot 0.5, OffsetMin is -50. Applied directly, its effect
  // would hang on which fields had been read before it.
  ComponentRegistry::Instance()
      .Register<RectTransform>("RectTransform")
      .Setter<glm::vec2>("anchorMin", [](RectTransform& r, const glm::vec2& v) { r.SetAnchorMin(v); })
      .Setter<glm::vec2>("anchorMax", [](RectTransform& r, const glm::vec2& v) { r.SetAnchorMax(v); })
      .Setter<glm::vec2>("pivot", [](RectTransform& r, const glm::vec2& v) { r.SetPivot(v); })
      .Setter<glm::vec2>("sizeDelta", [](RectTransform& r, const glm::vec2& v) { r.SetSizeDelta(v); })
      .Setter<glm::vec2>("anchoredPosition", [](RectTransform& r, const glm::vec2& v) { r.AuthorAnchoredPosition(v); })
      .Setter<glm::vec2>("offsetMin", [](RectTransform& r, const glm::vec2& v) { r.AuthorOffsetMin(v); })
      .Setter<glm::vec2>("offsetMax", [](RectTransform& r, const glm::vec2& v) { r.AuthorOffsetMax(v); });

  Type<Canvas>("Canvas").Field("sortOrder", &Canvas::sortOrder);
  Type<CanvasScaler>("CanvasScaler")
      .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .Field("scaleFactor", &CanvasScaler::scaleFactor);
  // Alpha takes the same path as TweenAlpha's writes, SetAlpha, while the switches are bound as
  // plain members.
  Type<CanvasGroup>("CanvasGroup")
      .Setter<float>("alpha", [](CanvasGroup& g, const float& a) { g.SetAlpha(a); })
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

  // The key imageType is bound to the member called `type`.
  GraphicType<Image>("Image")
      .Setter<std::string>("sprite", [](Image& i, const std::string& path) { i.SetSprite(path); })
      .Field("imageType", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillClockwise", &Image::fillClockwise)
      .Setter<float>("fillAmount", [](Image& i, const float& f) { i.SetFillAmount(f); })
      .Field("preserveAspect", &Image::preserveAspect);
  GraphicType<Label>("Label")
      .Field("text", &Label::text)
      .Field("fontSize", &Label::fontSize)
      .Field("alignment", &Label::alignment)
      .Field("font", &Label::font);

  SelectableType<Button>("Button").Field("isDefault", &Button::isDefault);
  // A negative characterLimit is stored as 0, so -5 reads the same as 0.
  SelectableType<InputField>("InputField")
      .Setter<std::string>("text", [](InputField& f, const std::string& t) { f.AuthorText(t); })
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Setter<int>("characterLimit", [](InputField& f, const int& n) { f.characterLimit = n < 0 ? 0 : n; })
      .Field("contentType", &InputField::contentType);
  // The value is stored unchecked through AuthorValue, as the range may not have been read yet.
  // SetValue would clamp a value of 50 to the default maximum of 1 if it came before a maxValue of
  // 100.
  SelectableType<Slider>("Slider")
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Setter<float>("value", [](Slider& s, const float& v) { s.AuthorValue(v); })
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect);
  Type<EventSystem>("EventSystem");

  // Only the concrete tweeners are registered; the base class's OnUpdate does nothing.
  TweenerType<TweenPosition>("TweenPosition", &TweenPosition::from, &TweenPosition::to);
  TweenerType<TweenScale>("TweenScale", &TweenScale::from, &TweenScale::to);
  TweenerType<TweenAlpha>("TweenAlpha", &TweenAlpha::from, &TweenAlpha::to);
  TweenerType<TweenColor>("TweenColor", &TweenColor::from, &TweenColor::to);
}

}  // namespace engine::ui
