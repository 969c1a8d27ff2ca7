/*
 * Walks the UI node trees recursively, either to find the graphics under a screen point or to list
 * what to draw. Each step hands down a child's parts and its frame, which is worked out from the
 * parent's frame. Hit testing takes canvases and children in reverse and a node's own graphic
 * after them, while drawing takes the node first and its children forwards. The two orders must
 * stay mirror images, or a press would reach something other than the element seen on top.
 */
#include "engine/ui/Raycaster.h"

#include "engine/core/EngineState.h"
#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiParts.h"

namespace engine::ui {

namespace {

// Looks at the node's own switch alone, because the walks reach a child only through parents they
// have already entered.
bool Visible(const Node& n) { return n.ActiveSelf() && !n.IsDestroying(); }

// Whether a group stops hits on its node's subtree.
bool StopsHits(const CanvasGroup* g) { return g && g->Enabled() && (!g->blocksRaycasts || g->alpha <= 0.f); }

bool IsTarget(const Graphic* g, const UiFrame& f, glm::vec2 p) {
  return g && g->raycastTarget && g->IsActiveAndEnabled() && f.ScreenRect().Contains(p);
}

// A visible child worth entering: one with children, or a target itself (a leaf that is no
// target cannot be hit, so its frame is not worked out).
bool MayHold(const Node& child, const UiParts& parts) {
  return !child.Children().empty() || (parts.graphic && parts.graphic->raycastTarget);
}

// Children last to first, each subtree before its root: the first hit is the topmost.
Graphic* HitTop(const Node& n, const UiParts& parts, const UiFrame& f, glm::vec2 p) {
  // Tested before the children are visited, so the group covers the node's own graphic as well as
  // its descendants.
  if (StopsHits(parts.group)) return nullptr;
  const auto& children = n.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const Node& child = **it;
    if (!Visible(child)) continue;
    const UiParts childParts = PartsOf(child);
    if (!MayHold(child, childParts)) continue;
    if (Graphic* hit = HitTop(child, childParts, ChildFrame(f, child, childParts.rect), p)) return hit;
  }
  // Reached only when no descendant was hit. The children were not limited to this rectangle, so
  // one lying outside its parent can still be hit.
  return IsTarget(parts.graphic, f, p) ? parts.graphic : nullptr;
}

void HitAll(const Node& n, const UiParts& parts, const UiFrame& f, glm::vec2 p, std::vector<Graphic*>& out) {
  if (StopsHits(parts.group)) return;
  const auto& children = n.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const Node& child = **it;
    if (!Visible(child)) continue;
    const UiParts childParts = PartsOf(child);
    if (MayHold(child, childParts)) HitAll(child, childParts, ChildFrame(f, child, childParts.rect), p, out);
  }
  if (IsTarget(parts.graphic, f, p)) out.push_back(parts.graphic);
}

void Draw(const Node& n, const UiParts& parts, const UiFrame& f, float parentAlpha, std::vector<DrawItem>& out) {
  float alpha = parentAlpha;
  if (const CanvasGroup* g = parts.group; g && g->Enabled()) {
    // Group alphas multiply down the tree: a group of 0.5 inside a group of 0.5 gives 0.25, or 0.5
    // if the inner one ignores its parents.
    alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
  }
  // A disabled graphic adds no item, but the walk goes on and its children are still drawn.
  if (const Graphic* g = parts.graphic; g && g->IsActiveAndEnabled()) {
    glm::vec4 c = g->color * g->StateTint();
    c.a *= alpha;
    out.push_back(DrawItem{g, f.ScreenRect(), c});
  }
  for (const auto& child : n.Children()) {
    if (!Visible(*child)) continue;
    const UiParts childParts = PartsOf(*child);
    Draw(*child, childParts, ChildFrame(f, *child, childParts.rect), alpha, out);
  }
}

}  // namespace

Graphic* RaycastTree(Node& root, const UiFrame& rootFrame, glm::vec2 screenPoint) {
  // The walk tests children only, so the starting node is checked here, together with the nodes
  // above it.
  if (!root.ActiveInHierarchy()) return nullptr;
  return HitTop(root, PartsOf(root), rootFrame, screenPoint);
}

Graphic* Raycast(glm::vec2 screenPoint) {
  // Kept from call to call: the event system raycasts at every press and release.
  struct RaycastScratch {
    std::vector<Canvas*> canvases;
  };
  std::vector<Canvas*>& canvases = EngineState::Part<RaycastScratch>().canvases;
  Canvas::RootsInDrawOrder(canvases);
  // The canvas drawn last lies on top, so it is asked first and the first hit ends the search.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    if (Graphic* hit = RaycastTree((*it)->GetNode(), (*it)->RootFrame(), screenPoint)) return hit;
  }
  return nullptr;
}

std::vector<Graphic*> RaycastAll(glm::vec2 screenPoint) {
  std::vector<Graphic*> out;
  std::vector<Canvas*> canvases = Canvas::RootsInDrawOrder();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Node& root = (*it)->GetNode();
    HitAll(root, PartsOf(root), (*it)->RootFrame(), screenPoint, out);
  }
  return out;
}

std::vector<DrawItem> BuildDrawList() {
  std::vector<DrawItem> out;
  // Alpha starts again at 1 for each root canvas, so groups in one canvas do not fade another.
  for (Canvas* c : Canvas::RootsInDrawOrder()) Draw(c->GetNode(), PartsOf(c->GetNode()), c->RootFrame(), 1.f, out);
  return out;
}

}  // namespace engine::ui
