#include "engine/ui/Raycaster.h"

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

bool Visible(const Node& n) { return n.ActiveSelf() && !n.IsDestroying(); }

// Whether a group on `n` stops hits on its subtree.
bool GroupStopsHits(const Node& n) {
  const CanvasGroup* g = n.GetComponent<CanvasGroup>();
  return g && g->Enabled() && (!g->blocksRaycasts || g->alpha <= 0.f);
}

bool IsTarget(const Graphic* g, const UiFrame& f, glm::vec2 p) {
  return g && g->raycastTarget && g->IsActiveAndEnabled() && f.ScreenRect().Contains(p);
}

// Children last to first, each subtree before its root: the first hit is the topmost.
Graphic* HitTop(const Node& n, const UiFrame& f, glm::vec2 p) {
  if (GroupStopsHits(n)) return nullptr;
  const auto& children = n.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const Node& child = **it;
    if (!Visible(child)) continue;
    if (Graphic* hit = HitTop(child, ChildFrame(f, child), p)) return hit;
  }
  Graphic* g = n.GetComponent<Graphic>();
  return IsTarget(g, f, p) ? g : nullptr;
}

void HitAll(const Node& n, const UiFrame& f, glm::vec2 p, std::vector<Graphic*>& out) {
  if (GroupStopsHits(n)) return;
  const auto& children = n.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const Node& child = **it;
    if (Visible(child)) HitAll(child, ChildFrame(f, child), p, out);
  }
  Graphic* g = n.GetComponent<Graphic>();
  if (IsTarget(g, f, p)) out.push_back(g);
}

void Draw(const Node& n, const UiFrame& f, float parentAlpha, std::vector<DrawItem>& out) {
  float alpha = parentAlpha;
  if (const CanvasGroup* g = n.GetComponent<CanvasGroup>(); g && g->Enabled()) {
    alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
  }
  if (const Graphic* g = n.GetComponent<Graphic>(); g && g->IsActiveAndEnabled()) {
    glm::vec4 c = g->color * g->StateTint();
    c.a *= alpha;
    out.push_back(DrawItem{g, f.ScreenRect(), c});
  }
  for (const auto& child : n.Children()) {
    if (Visible(*child)) Draw(*child, ChildFrame(f, *child), alpha, out);
  }
}

}  // namespace

Graphic* RaycastTree(Node& root, const UiFrame& rootFrame, glm::vec2 screenPoint) {
  if (!root.ActiveInHierarchy()) return nullptr;
  return HitTop(root, rootFrame, screenPoint);
}

Graphic* Raycast(glm::vec2 screenPoint) {
  std::vector<Canvas*> canvases = Canvas::RootsInDrawOrder();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    if (Graphic* hit = RaycastTree((*it)->GetNode(), (*it)->RootFrame(), screenPoint)) return hit;
  }
  return nullptr;
}

std::vector<Graphic*> RaycastAll(glm::vec2 screenPoint) {
  std::vector<Graphic*> out;
  std::vector<Canvas*> canvases = Canvas::RootsInDrawOrder();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    HitAll((*it)->GetNode(), (*it)->RootFrame(), screenPoint, out);
  }
  return out;
}

std::vector<DrawItem> BuildDrawList() {
  std::vector<DrawItem> out;
  for (Canvas* c : Canvas::RootsInDrawOrder()) Draw(c->GetNode(), c->RootFrame(), 1.f, out);
  return out;
}

}  // namespace engine::ui
