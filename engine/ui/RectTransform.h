#pragma once
// Rectangle layout of a UI node relative to its parent's rectangle.
//
// The anchors (fractions of the parent's rectangle) pick a reference area; the node's size is
// that area's size plus `sizeDelta`, and its pivot sits at the anchors' pivot-weighted point
// plus the anchored position. The anchored position is the node's local position (x, y), so
// moves and tweens of the local position move the rectangle. The offsets are the node's
// lower-left and upper-right corners relative to the lower-left and upper-right anchor points.
#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Geometry.h"

namespace engine::ui {

class RectTransform : public Component {
 public:
  const char* TypeName() const override { return "RectTransform"; }

  glm::vec2 AnchorMin() const { return anchorMin_; }
  void SetAnchorMin(glm::vec2 v) { anchorMin_ = v; }
  glm::vec2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMax(glm::vec2 v) { anchorMax_ = v; }
  // Pivot as a fraction of the node's own rectangle; changing it keeps the anchored position.
  glm::vec2 Pivot() const { return pivot_; }
  void SetPivot(glm::vec2 v) { pivot_ = v; }
  glm::vec2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(glm::vec2 v) { sizeDelta_ = v; }

  glm::vec2 AnchoredPosition() const;
  void SetAnchoredPosition(glm::vec2 p);
  glm::vec2 OffsetMin() const { return AnchoredPosition() - sizeDelta_ * pivot_; }
  glm::vec2 OffsetMax() const { return AnchoredPosition() + sizeDelta_ * (glm::vec2(1.f) - pivot_); }
  // Moves one corner and keeps the other where it is.
  void SetOffsetMin(glm::vec2 v);
  void SetOffsetMax(glm::vec2 v);

  // The node's rectangle in its own space (origin at the pivot), canvas units.
  Rect GetRect() const;
  glm::vec2 Size() const { return GetRect().Size(); }
  // Placement on the screen, through the hierarchy up to the canvas.
  UiFrame Frame() const;
  Rect ScreenRect() const { return Frame().ScreenRect(); }
  // Where the pivot lies on the screen.
  glm::vec2 PivotScreenPoint() const { return Frame().origin; }
  // The anchored position that puts this node's pivot at `screenPoint`.
  glm::vec2 AnchoredPositionForScreenPoint(glm::vec2 screenPoint) const;

  // Authored values. Offsets, when authored, win over anchored position and size; the result
  // does not depend on the order in which the fields are read.
  void AuthorAnchoredPosition(glm::vec2 v);
  void AuthorOffsetMin(glm::vec2 v);
  void AuthorOffsetMax(glm::vec2 v);

  void Awake() override;

 private:
  void ApplyAuthored();

  glm::vec2 anchorMin_{0.5f};
  glm::vec2 anchorMax_{0.5f};
  glm::vec2 pivot_{0.5f};
  glm::vec2 sizeDelta_{100.f};
  // Until Awake the node may not be known; the anchored position is kept here meanwhile.
  glm::vec2 earlyPosition_{0.f};
  bool awake_ = false;
  std::optional<glm::vec2> authoredPosition_, authoredOffsetMin_, authoredOffsetMax_;
};

// Placement of `child` inside a parent placed at `parent`. A node without a RectTransform
// fills its parent's rectangle, moved by its local position.
UiFrame ChildFrame(const UiFrame& parent, const Node& child);
// The same with the child's RectTransform (nullptr: none) already at hand.
UiFrame ChildFrame(const UiFrame& parent, const Node& child, const RectTransform* childRect);
// Placement of any node: a canvas root fills the screen, a node outside every canvas is
// placed as if the screen were its parent.
UiFrame FrameOf(const Node& node);

}  // namespace engine::ui
