/*
 * Works out where a UI node's rectangle lies on the screen, and converts between anchored
 * positions, corner offsets and screen points. No placement is stored: FrameOf climbs the parents
 * to a root canvas or the top of the hierarchy, and ChildFrame places each node on the way back
 * down. Until Awake the anchored position is held in the component; from then on it lives in the
 * node's local position.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiParts.h"

namespace engine::ui {

glm::vec2 RectTransform::AnchoredPosition() const {
  if (!awake_) return earlyPosition_;
  const glm::vec3& p = GetNode().LocalPosition();
  return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(glm::vec2 p) {
  if (!awake_) {
    earlyPosition_ = p;
    return;
  }
  Node& node = GetNode();
  node.SetLocalPosition({p.x, p.y, node.LocalPosition().z});
}

// With pivot 0.5, size delta 100 and position 0, moving the minimum from -50 to -30 gives delta
// 20, size delta 80 and position 10; the maximum stays at 50.
void RectTransform::SetOffsetMin(glm::vec2 v) {
  glm::vec2 delta = v - OffsetMin();
  sizeDelta_ -= delta;
  SetAnchoredPosition(AnchoredPosition() + delta * (glm::vec2(1.f) - pivot_));
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
  glm::vec2 delta = v - OffsetMax();
  sizeDelta_ += delta;
  SetAnchoredPosition(AnchoredPosition() + delta * pivot_);
}

void RectTransform::AuthorAnchoredPosition(glm::vec2 v) {
  authoredPosition_ = v;
  if (awake_) ApplyAuthored();
}
void RectTransform::AuthorOffsetMin(glm::vec2 v) {
  authoredOffsetMin_ = v;
  if (awake_) ApplyAuthored();
}
void RectTransform::AuthorOffsetMax(glm::vec2 v) {
  authoredOffsetMax_ = v;
  if (awake_) ApplyAuthored();
}

// The position goes first because each offset setter shifts it.
void RectTransform::ApplyAuthored() {
  if (authoredPosition_) SetAnchoredPosition(*authoredPosition_);
  if (authoredOffsetMin_) SetOffsetMin(*authoredOffsetMin_);
  if (authoredOffsetMax_) SetOffsetMax(*authoredOffsetMax_);
}

void RectTransform::Awake() {
  bool early = earlyPosition_ != glm::vec2(0.f);
  // Set before the call below, which would otherwise only write earlyPosition_ again. A zero early
  // position leaves the node's local position alone.
  awake_ = true;
  if (early) SetAnchoredPosition(earlyPosition_);
  ApplyAuthored();
}

Rect RectTransform::GetRect() const { return Frame().rect; }

UiFrame RectTransform::Frame() const { return FrameOf(GetNode()); }

glm::vec2 RectTransform::AnchoredPositionForScreenPoint(glm::vec2 screenPoint) const {
  const Node& node = GetNode();
  UiFrame parent = node.Parent() ? FrameOf(*node.Parent()) : UiFrame{glm::vec2(0.f), glm::vec2(1.f), Rect{{0.f, 0.f}, Screen::Size()}};
  // Pivot position in the parent's space, less the anchor reference point.
  glm::vec2 local = parent.ToLocal(screenPoint);
  glm::vec2 psize = parent.rect.Size();
  // The same anchor point as in ChildFrame; the two formulas must stay in step, or a node given
  // the result would miss the screen point.
  glm::vec2 reference = parent.rect.min + psize * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
  return local - reference;
}

UiFrame ChildFrame(const UiFrame& parent, const Node& child) { return ChildFrame(parent, child, PartsOf(child).rect); }

UiFrame ChildFrame(const UiFrame& parent, const Node& child, const RectTransform* rt) {
  glm::vec2 scale = parent.scale * glm::vec2(child.LocalScale());
  const glm::vec3& lp = child.LocalPosition();
  if (!rt) return UiFrame{parent.ToScreen({lp.x, lp.y}), scale, parent.rect};
  glm::vec2 psize = parent.rect.Size();
  glm::vec2 aMin = rt->AnchorMin(), aMax = rt->AnchorMax(), pivot = rt->Pivot();
  // Parent width 400, anchors 0 and 1, size delta -20: the size is 380, and with pivot 0.5 the
  // rectangle runs from -190 to 190.
  glm::vec2 size = psize * (aMax - aMin) + rt->SizeDelta();
  glm::vec2 pivotInParent = parent.rect.min + psize * (aMin + (aMax - aMin) * pivot) + glm::vec2(lp.x, lp.y);
  return UiFrame{parent.ToScreen(pivotInParent), scale, Rect{-size * pivot, size * (glm::vec2(1.f) - pivot)}};
}

UiFrame FrameOf(const Node& node) {
  const UiParts parts = PartsOf(node);
  if (parts.canvas && parts.canvas->IsRoot()) return parts.canvas->RootFrame();
  const Node* parent = node.Parent();
  if (!parent) {
    UiFrame screen{glm::vec2(0.f), glm::vec2(1.f), Rect{{0.f, 0.f}, Screen::Size()}};
    return ChildFrame(screen, node, parts.rect);
  }
  return ChildFrame(FrameOf(*parent), node, parts.rect);
}

}  // namespace engine::ui
