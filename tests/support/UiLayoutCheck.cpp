/*
 * Flattens the UI's draw list into rectangles on the screen and checks them against each other,
 * against the screen and against a given area, with findings returned as strings. VisibleElements
 * gathers the elements in draw order, and LayoutFaults reads that order to tell a ground from what
 * is drawn on it, so the list must reach it unsorted. Nothing is kept between calls.
 */
#include "tests/support/UiLayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Selectable.h"

namespace sftest {

namespace {

// Intersection of disjoint rectangles has min past max; clamping each side keeps two negative
// sides from multiplying into a positive area.
float Area(const engine::ui::Rect& r) { return std::max(0.f, r.Width()) * std::max(0.f, r.Height()); }

engine::ui::Rect Intersection(const engine::ui::Rect& a, const engine::ui::Rect& b) {
  return {glm::max(a.min, b.min), glm::min(a.max, b.max)};
}

// More than a hairline in common (anti-aliased edges touching do not count).
bool Overlap(const engine::ui::Rect& a, const engine::ui::Rect& b) {
  // Both sides must share more than 1: spans 0..100 and 99..200 share exactly 1 and do not count.
  const engine::ui::Rect i = Intersection(a, b);
  return i.Width() > 1.f && i.Height() > 1.f;
}

bool Inside(const engine::ui::Rect& inner, const engine::ui::Rect& outer) {
  constexpr float kSlack = 1.f;
  return inner.min.x >= outer.min.x - kSlack && inner.min.y >= outer.min.y - kSlack && inner.max.x <= outer.max.x + kSlack &&
         inner.max.y <= outer.max.y + kSlack;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const char* KindName(UiElement::Kind k) {
  switch (k) {
    case UiElement::Kind::Text: return "text";
    case UiElement::Kind::Button: return "button";
    default: return "picture";
  }
}

}  // namespace

std::string PathOf(const engine::Node& node) {
  std::string path = node.Name();
  for (const engine::Node* p = node.Parent(); p != nullptr; p = p->Parent()) path = p->Name() + "/" + path;
  return path;
}

std::string Describe(const engine::ui::Rect& r) {
  std::ostringstream os;
  os << "[" << std::lround(r.min.x) << ".." << std::lround(r.max.x) << " x " << std::lround(r.min.y) << ".."
     << std::lround(r.max.y) << "]";
  return os.str();
}

std::vector<UiElement> VisibleElements(const TextMeasure& measure, glm::vec2 screenSize) {
  std::vector<UiElement> out;
  const float screenArea = screenSize.x * screenSize.y;
  for (const engine::ui::DrawItem& item : engine::ui::BuildDrawList()) {
    if (item.color.a <= 0.02f || Area(item.screenRect) <= 0.f) continue;
    const engine::Node& node = item.graphic->GetNode();
    if (const auto* label = dynamic_cast<const engine::ui::Label*>(item.graphic)) {
      if (label->Text().empty()) continue;
      float scale = 1.f;
      if (const auto* canvas = node.GetComponentInParent<engine::ui::Canvas>()) scale = canvas->ScaleFactor();
      // The measure gets the size in screen pixels: font size 24 under a canvas scale of 1.5 is
      // measured at 36.
      const int px = static_cast<int>(std::lround(static_cast<float>(label->FontSize()) * scale));
      const MeasuredText m = measure(*label, item.screenRect, px);
      // The text's drawn extent becomes its rectangle, so overlaps are judged by the lines and not
      // by the label's often larger box.
      out.push_back({UiElement::Kind::Text, PathOf(node), m.extent, item.screenRect, m.fits, item.graphic, item.color});
      continue;
    }
    // Clipped first, so a picture reaching past the edges counts only by its part on the screen;
    // on 1000 x 500 it is full-screen from 450000 up.
    const engine::ui::Rect on = Intersection(item.screenRect, {{0.f, 0.f}, screenSize});
    if (Area(on) >= 0.9f * screenArea) {
      // A full-screen picture: the dim ground of a pop-up hides what came before; a faint flash
      // or a transparent press catcher is no element of its own.
      if (item.color.a >= 0.3f) out.clear();
      continue;
    }
    // Looks only at the graphic's own node, so a picture on a child of a button stays a picture.
    const bool button = node.GetComponent<engine::ui::Button>() != nullptr;
    out.push_back({button ? UiElement::Kind::Button : UiElement::Kind::Picture, PathOf(node), item.screenRect,
                   item.screenRect, true, item.graphic, item.color});
  }
  return out;
}

std::vector<std::string> LayoutFaults(const std::vector<UiElement>& elements, const std::vector<AllowedOverlap>& allowed,
                                      glm::vec2 screenSize) {
  std::vector<std::string> faults;
  const engine::ui::Rect screen{{0.f, 0.f}, screenSize};
  for (const UiElement& e : elements) {
    // Only texts must stay on the screen; pictures and buttons may run past its edge.
    if (e.kind != UiElement::Kind::Text) continue;
    if (!e.fits) faults.push_back("text " + e.path + " does not fit its box " + Describe(e.box));
    if (!Inside(e.rect, screen)) faults.push_back("text " + e.path + " leaves the screen: " + Describe(e.rect));
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    for (std::size_t j = i + 1; j < elements.size(); ++j) {
      const UiElement& under = elements[i];
      const UiElement& over = elements[j];
      if (!Overlap(under.rect, over.rect)) continue;
      // One way only: a later element that covers an earlier, smaller one is still reported, since
      // it hides it.
      if (Inside(over.rect, under.rect)) continue;  // `under` is the ground `over` sits on
      const bool listed = std::any_of(allowed.begin(), allowed.end(), [&](const AllowedOverlap& a) {
        // Suffixes are compared as plain characters, so "Title" also matches a path ending in
        // "SubTitle".
        return (EndsWith(under.path, a.first) && EndsWith(over.path, a.second)) ||
               (EndsWith(under.path, a.second) && EndsWith(over.path, a.first));
      });
      if (listed) continue;
      faults.push_back(std::string(KindName(over.kind)) + " " + over.path + " " + Describe(over.rect) + " overlaps " +
                       KindName(under.kind) + " " + under.path + " " + Describe(under.rect));
    }
  }
  return faults;
}

std::vector<std::string> ElementsOver(const std::vector<UiElement>& elements, const engine::ui::Rect& area) {
  std::vector<std::string> out;
  for (const UiElement& e : elements) {
    // No exemption for grounds here: an element that wholly contains the area is listed too.
    if (Overlap(e.rect, area)) out.push_back(std::string(KindName(e.kind)) + " " + e.path + " " + Describe(e.rect));
  }
  return out;
}

float ContrastRatio(glm::vec3 a, glm::vec3 b) {
  auto luminance = [](glm::vec3 c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
  };
  const float la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so argument order does not matter; black and white give 1.05 /
  // 0.05 = 21, equal colours 1.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

}  // namespace sftest
