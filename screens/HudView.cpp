/*
 * Moves the element each LateUpdate to the followed node's projected point, measured from the
 * screen centre; with no node set it stays put.
 */
#include "screens/HudView.h"

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

void HudView::LateUpdate() {
  if (TransPlayer) UpdateHud(TransPlayer->Position());
}

void HudView::UpdateHud(const glm::vec3& worldPosition) {
  engine::render::Camera* camera = engine::render::Camera::Main();
  if (camera == nullptr) return;
  const glm::vec3 screen = camera->WorldToScreenPoint(worldPosition);
  const int halfWidth = engine::Screen::Width() / 2;
  const int halfHeight = engine::Screen::Height() / 2;
  // On a 1080 by 1920 screen, the point (700, 1000) becomes (160, 40).
  const glm::vec2 position{screen.x - static_cast<float>(halfWidth), screen.y - static_cast<float>(halfHeight)};
  if (auto* rect = GetComponent<engine::ui::RectTransform>()) {
    rect->SetAnchoredPosition(position);
  } else {
    // Keeps z, as the projection is used only for x and y.
    const glm::vec3 local = GetNode().LocalPosition();
    GetNode().SetLocalPosition({position.x, position.y, local.z});
  }
}
