#pragma once
// The root of a UI tree and its scaler. A canvas fills the screen; its scaler maps the
// reference resolution onto the real screen size.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Geometry.h"

namespace engine::ui {

class Canvas : public Component {
 public:
  const char* TypeName() const override { return "Canvas"; }

  // Canvases are drawn (and hit) in ascending sort order; among equals, the later enabled on top.
  int SortOrder() const { return sortOrder; }
  void SetSortOrder(int order) { sortOrder = order; }

  // Screen pixels per canvas unit (from the scaler on the same node; 1 without one).
  float ScaleFactor() const;
  // A root canvas covers the whole screen, pivot at the centre.
  UiFrame RootFrame() const;
  // Whether this canvas is nested in another (then it lays out as an ordinary node).
  bool IsRoot() const;

  void OnEnable() override;
  void OnDisable() override;

  // Enabled root canvases in draw order (bottom first).
  static std::vector<Canvas*> RootsInDrawOrder();
  // The same into `out` (cleared first), for callers that keep one list from call to call.
  static void RootsInDrawOrder(std::vector<Canvas*>& out);

  int sortOrder = 0;

 private:
  std::uint64_t enableSerial_ = 0;
};

class CanvasScaler : public Component {
 public:
  const char* TypeName() const override { return "CanvasScaler"; }

  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

  glm::vec2 ReferenceResolution() const { return referenceResolution; }
  void SetReferenceResolution(glm::vec2 r) { referenceResolution = r; }
  float MatchWidthOrHeight() const { return matchWidthOrHeight; }
  void SetMatchWidthOrHeight(float m) { matchWidthOrHeight = m; }

  // Pixels per canvas unit for a screen of `screenSize` pixels. With ScaleWithScreenSize the
  // width ratio and height ratio are blended in log space: 0 follows the width, 1 the height.
  float ScaleFactorFor(glm::vec2 screenSize) const;

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  glm::vec2 referenceResolution{1080.f, 1920.f};
  float matchWidthOrHeight = 0.f;
  float scaleFactor = 1.f;  // ConstantPixelSize
};

}  // namespace engine::ui
