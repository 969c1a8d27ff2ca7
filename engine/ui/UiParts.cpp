#include "engine/ui/UiParts.h"

#include <typeinfo>
#include <unordered_map>

#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

std::uint8_t RolesOf(const Component& component) {
  thread_local std::unordered_map<const std::type_info*, std::uint8_t> known;
  auto [it, fresh] = known.try_emplace(&typeid(component), std::uint8_t{0});
  if (fresh) {
    const Component* c = &component;
    it->second = static_cast<std::uint8_t>((dynamic_cast<const RectTransform*>(c) ? kRectRole : 0) |
                                           (dynamic_cast<const CanvasGroup*>(c) ? kGroupRole : 0) |
                                           (dynamic_cast<const Graphic*>(c) ? kGraphicRole : 0) |
                                           (dynamic_cast<const Selectable*>(c) ? kSelectableRole : 0));
  }
  return it->second;
}

UiParts PartsOf(const Node& node) {
  UiParts parts;
  for (const auto& owned : node.Components()) {
    Component* c = owned.get();
    const std::uint8_t roles = RolesOf(*c);
    if ((roles & kRectRole) && !parts.rect) parts.rect = static_cast<RectTransform*>(c);
    if ((roles & kGroupRole) && !parts.group) parts.group = static_cast<CanvasGroup*>(c);
    if ((roles & kGraphicRole) && !parts.graphic) parts.graphic = static_cast<Graphic*>(c);
  }
  return parts;
}

}  // namespace engine::ui
