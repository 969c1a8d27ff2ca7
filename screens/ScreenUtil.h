#pragma once
// Small null-tolerant widget helpers shared by the screens: a widget the layout left out is
// skipped.
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace screens {

inline void SetActive(const engine::Ref<engine::Node>& node, bool active) {
  if (engine::Node* n = node.Get()) n->SetActive(active);
}
template <class C>
void SetActive(const engine::Ref<C>& component, bool active) {
  if (C* c = component.Get()) c->GetNode().SetActive(active);
}
template <class C>
bool IsShown(const engine::Ref<C>& component) {
  if (C* c = component.Get()) return c->GetNode().ActiveSelf();
  return false;
}
inline bool IsShown(const engine::Ref<engine::Node>& node) { return node && node->ActiveSelf(); }
// Hides and shows the node again, so that its own animation plays from its start.
inline void Restart(const engine::Ref<engine::Node>& node) {
  if (engine::Node* n = node.Get()) {
    n->SetActive(false);
    n->SetActive(true);
  }
}
inline void SetText(const engine::Ref<engine::ui::Label>& label, std::string text) {
  if (engine::ui::Label* l = label.Get()) l->SetText(std::move(text));
}
template <class G>
void SetColor(const engine::Ref<G>& graphic, const glm::vec4& color) {
  if (G* g = graphic.Get()) g->SetColor(color);
}
// The parent node of a component's node (nullptr when none).
template <class C>
engine::Node* ParentOf(const engine::Ref<C>& component) {
  C* c = component.Get();
  return c ? c->GetNode().Parent() : nullptr;
}

// Everything under `root` stops taking input (a non-interactable group on it): the event
// system and the shortcut keys pass its buttons by.
inline void RefuseInput(engine::Node& root) {
  auto* group = root.GetComponent<engine::ui::CanvasGroup>();
  if (group == nullptr) group = &root.AddComponent<engine::ui::CanvasGroup>();
  group->SetInteractable(false);
}
// Marks the button that the confirm shortcut presses on this screen.
inline void MarkDefault(const engine::Ref<engine::ui::Button>& button) {
  if (engine::ui::Button* b = button.Get()) b->isDefault = true;
}

inline constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
inline constexpr glm::vec4 kRed{1.f, 0.f, 0.f, 1.f};
inline constexpr glm::vec4 kBlack{0.f, 0.f, 0.f, 1.f};
// The warning red on a light ground (a white price tag): pure red reads only at 4:1 there.
inline constexpr glm::vec4 kRedOnLight{0.75f, 0.f, 0.f, 1.f};

}  // namespace screens
