/*
 * Keeps the list of enabled canvases in engine state and works out the scale and screen frame that
 * a root canvas lays out in. Enabling a canvas appends it with a fresh serial and disabling
 * removes it. RootsInDrawOrder filters that list down to active roots and sorts it by sort order,
 * then serial. RootFrame takes its scale from the scaler found on the same node, so children can
 * work in canvas units.
 */
#include "engine/ui/Canvas.h"
#include "engine/core/EngineState.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiParts.h"

namespace engine::ui {

namespace {
struct CanvasState {
  std::vector<Ref<Canvas>> canvases;
  // Only ever counts up, so a canvas that is disabled and enabled again moves above its equals in
  // sort order.
  std::uint64_t serial = 0;
};
std::vector<Ref<Canvas>>& Registry() { return EngineState::Part<CanvasState>().canvases; }
}  // namespace

float CanvasScaler::ScaleFactorFor(glm::vec2 screenSize) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.f ? scaleFactor : 1.f;
  if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f) return 1.f;
  float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  float logW = std::log2(screenSize.x / referenceResolution.x);
  float logH = std::log2(screenSize.y / referenceResolution.y);
  // Blending logarithms treats doubling and halving as equal steps. With reference 1080x1920,
  // screen 2160x1920 and a match of 0.5, the logs are 1 and 0, giving 2^0.5, about 1.41.
  return std::exp2(logW + (logH - logW) * m);
}

float Canvas::ScaleFactor() const {
  // The first scaler on the node, found by its role as the UI finds its other parts.
  for (const auto& c : GetNode().Components()) {
    if (RolesOf(*c) & kScalerRole) return static_cast<const CanvasScaler&>(*c).ScaleFactorFor(Screen::Size());
  }
  return 1.f;
}

UiFrame Canvas::RootFrame() const {
  float s = ScaleFactor();
  glm::vec2 screen = Screen::Size();
  // Half the screen in canvas units: 2160x3840 at scale 2 gives (540, 960), so local (-540, -960)
  // lands on screen (0, 0).
  glm::vec2 half = screen / s * 0.5f;
  return UiFrame{screen * 0.5f, glm::vec2(s), Rect{-half, half}};
}

bool Canvas::IsRoot() const {
  for (const Node* n = GetNode().Parent(); n; n = n->Parent()) {
    if (PartsOf(*n).canvas) return false;
  }
  return true;
}

void Canvas::OnEnable() {
  enableSerial_ = ++EngineState::Part<CanvasState>().serial;
  Registry().push_back(Ref<Canvas>(this));
}

void Canvas::OnDisable() {
  auto& reg = Registry();
  reg.erase(std::remove_if(reg.begin(), reg.end(), [this](const Ref<Canvas>& c) { return !c || c.Get() == this; }),
            reg.end());
}

std::vector<Canvas*> Canvas::RootsInDrawOrder() {
  std::vector<Canvas*> out;
  RootsInDrawOrder(out);
  return out;
}

void Canvas::RootsInDrawOrder(std::vector<Canvas*>& out) {
  auto& reg = Registry();
  reg.erase(std::remove_if(reg.begin(), reg.end(), [](const Ref<Canvas>& c) { return !c; }), reg.end());
  out.clear();
  for (const Ref<Canvas>& c : reg) {
    if (c && c->IsActiveAndEnabled() && c->IsRoot()) out.push_back(c.Get());
  }
  // Sort order, then enable order: no two canvases tie, so an unstable sort (which needs no
  // buffer) gives the one order.
  std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return a->enableSerial_ < b->enableSerial_;
  });
}

}  // namespace engine::ui
