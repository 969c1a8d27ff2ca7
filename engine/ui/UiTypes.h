#pragma once
// Registers every UI component type and its authored fields for prefabs and layouts.
// Idempotent; call once at start-up before loading a layout.
//
// Authored fields (besides the "enabled" every component takes):
//   RectTransform (a node's "rect"): anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition,
//     offsetMin, offsetMax  ([x, y] each)
//   Canvas: sortOrder · CanvasScaler: uiScaleMode, referenceResolution, matchWidthOrHeight, scaleFactor
//   CanvasGroup: alpha, interactable, blocksRaycasts, ignoreParentGroups
//   Image: color, raycastTarget, sprite, imageType, fillMethod, fillOrigin, fillClockwise, fillAmount, preserveAspect
//   Label: color, raycastTarget, text, fontSize, alignment, font
//   Button: interactable, targetGraphic, normalColor, pressedColor, disabledColor
//   InputField: those of Button, text, textComponent, placeholder, characterLimit, contentType
//   Slider: those of Button, minValue, maxValue, wholeNumbers, value, fillRect, handleRect
//   EventSystem: none
//   TweenPosition, TweenScale, TweenAlpha, TweenColor: from, to, duration, delay, style, ease,
//     playDirection, ignoreTimeScale, triggerType, triggerGroup, isNewLoop, isPlayerPause
// Enumerations are read as their numbers (ease also by name).
namespace engine::ui {

void RegisterUiTypes();

}  // namespace engine::ui
