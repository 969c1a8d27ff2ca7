/*
 * Computes what graphics are drawn with: their final colour, an image's picture and its filled
 * part. It also holds the CanvasGroup queries, which climb from a node through its parents, skip
 * disabled groups and stop after a group that ignores its parents.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Resources.h"
#include "engine/core/Sprite.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiParts.h"

namespace engine::ui {

glm::vec4 Graphic::DrawColor() const {
  glm::vec4 c = color * stateTint_;
  c.a *= CanvasGroup::EffectiveAlpha(GetNode());
  return c;
}

void Image::SetSprite(const std::string& path) {
  sprite_.clear();
  picture_.reset();
  if (path.empty()) return;
  std::shared_ptr<const engine::Sprite> picture = Resources::Load<engine::Sprite>(path);
  if (!picture) {
    const std::string& why = Resources::LastError();
    log::Warning("Image: no sprite at \"" + path + "\"" + (why.empty() ? "" : " (" + why + ")") +
                 "; drawing a plain rectangle");
    return;
  }
  sprite_ = path;
  // Path and picture are set together, and only after a successful load, so a failed one leaves
  // both empty.
  picture_ = std::move(picture);
}

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.f, 1.f); }

// Keeps the edge named by the origin and moves the opposite one. For x from 0 to 200 with a fill
// of 0.25, w is 50: origin 0 leaves 0 to 50, origin 1 leaves 150 to 200. Radial fills fall through
// and return the full rectangle.
Rect Image::FilledRect(const Rect& full) const {
  if (type != Type::Filled) return full;
  Rect r = full;
  if (fillMethod == FillMethod::Horizontal) {
    float w = full.Width() * fillAmount_;
    if (fillOrigin == 1) r.min.x = full.max.x - w; else r.max.x = full.min.x + w;
  } else if (fillMethod == FillMethod::Vertical) {
    float h = full.Height() * fillAmount_;
    if (fillOrigin == 1) r.min.y = full.max.y - h; else r.max.y = full.min.y + h;
  }
  return r;
}

float CanvasGroup::EffectiveAlpha(const Node& node) {
  float a = 1.f;
  for (const Node* n = &node; n; n = n->Parent()) {
    const CanvasGroup* g = PartsOf(*n).group;
    if (!g || !g->Enabled()) continue;
    a *= g->alpha;
    if (g->ignoreParentGroups) break;
  }
  return a;
}

bool CanvasGroup::AllowsInteraction(const Node& node) {
  for (const Node* n = &node; n; n = n->Parent()) {
    const CanvasGroup* g = PartsOf(*n).group;
    if (!g || !g->Enabled()) continue;
    if (!g->interactable) return false;
    if (g->ignoreParentGroups) break;
  }
  return true;
}

}  // namespace engine::ui
