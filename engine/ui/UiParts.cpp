/*
 * Tells which UI base classes a component belongs to without repeating dynamic_cast for each
 * visit. RolesOf tries a small table of recent types, and LearnRoles falls back on a map that
 * holds one entry per class met. PartsOf then picks a node's parts by testing role bits. Both
 * tables belong to the thread, so they need no lock.
 */
#include "engine/ui/UiParts.h"

#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

namespace {

// Recent answers by the type's address, in front of the table of every class seen.
struct Seen {
  // Null in an unused slot, which matches no real type.
  const std::type_info* type;
  std::uint8_t roles;
};
constinit thread_local Seen recent[64] = {};

// The shift drops low address bits that tend to be equal through alignment. Types 1024 bytes apart
// share a slot and push each other out, which costs a map lookup but no wrong answer, as RolesOf
// compares the whole address.
Seen& RecentSlot(const std::type_info* type) { return recent[(reinterpret_cast<std::uintptr_t>(type) >> 4) % 64]; }

// The lookup for a type not among the recent answers; kept out of line so that the common
// path stays a few instructions.
[[gnu::noinline]] std::uint8_t LearnRoles(const Component& component, const std::type_info* type) {
  thread_local std::unordered_map<const std::type_info*, std::uint8_t> known;
  // Finds or inserts in one lookup; the casts run only for a new entry.
  auto [it, fresh] = known.try_emplace(type, std::uint8_t{0});
  if (fresh) {
    const Component* c = &component;
    it->second = static_cast<std::uint8_t>((dynamic_cast<const RectTransform*>(c) ? kRectRole : 0) |
                                           (dynamic_cast<const CanvasGroup*>(c) ? kGroupRole : 0) |
                                           (dynamic_cast<const Graphic*>(c) ? kGraphicRole : 0) |
                                           (dynamic_cast<const Selectable*>(c) ? kSelectableRole : 0) |
                                           (dynamic_cast<const Canvas*>(c) ? kCanvasRole : 0) |
                                           (dynamic_cast<const CanvasScaler*>(c) ? kScalerRole : 0));
  }
  RecentSlot(type) = {type, it->second};
  return it->second;
}

}  // namespace

std::uint8_t RolesOf(const Component& component) {
  const std::type_info* type = &typeid(component);
  const Seen& slot = RecentSlot(type);
  return slot.type == type ? slot.roles : LearnRoles(component, type);
}

UiParts PartsOf(const Node& node) {
  UiParts parts;
  for (const auto& owned : node.Components()) {
    Component* c = owned.get();
    const std::uint8_t roles = RolesOf(*c);
    // The role bit comes from a successful dynamic_cast on this very class, so a static_cast is
    // enough. The null test keeps the first match.
    if ((roles & kRectRole) && !parts.rect) parts.rect = static_cast<RectTransform*>(c);
    if ((roles & kGroupRole) && !parts.group) parts.group = static_cast<CanvasGroup*>(c);
    if ((roles & kGraphicRole) && !parts.graphic) parts.graphic = static_cast<Graphic*>(c);
    if ((roles & kCanvasRole) && !parts.canvas) parts.canvas = static_cast<Canvas*>(c);
  }
  return parts;
}

}  // namespace engine::ui
