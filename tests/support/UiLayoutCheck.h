#pragma once
// What the UI shows, as rectangles on the screen, and the layout rules every screen keeps:
// texts, pictures and buttons do not overlap unless one is the other's ground (it contains the
// later one) or the pair is on a short named allow-list; a text fits its box. Used headless and
// in the window, with the window's own text measure.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"

namespace sftest {

struct MeasuredText {
  engine::ui::Rect extent;  // where the lines are drawn
  bool fits = true;         // inside the label's own box, unwrapped words whole
};
// The text's drawn rectangle for a label laid out in `box` at `pixelSize`.
using TextMeasure = std::function<MeasuredText(const engine::ui::Label&, const engine::ui::Rect& box, int pixelSize)>;

struct UiElement {
  enum class Kind { Text, Picture, Button };
  Kind kind = Kind::Picture;
  std::string path;  // node names from the canvas root, "/"-joined
  engine::ui::Rect rect;
  engine::ui::Rect box;  // the label's own box (texts)
  bool fits = true;
  const engine::ui::Graphic* graphic = nullptr;
  glm::vec4 color{1.f};  // as drawn (group alpha applied)
};

// The elements in draw order that are in front: what lies under the last dim cover (a
// full-screen picture at alpha 0.3 or more, the ground of a pop-up) is left out, so are
// pictures drawn invisible, full-screen flashes and labels without text.
std::vector<UiElement> VisibleElements(const TextMeasure& measure, glm::vec2 screenSize);

struct AllowedOverlap {
  const char* why;
  const char* first;   // path suffixes of the two elements, either order
  const char* second;
};
// One line per pair of elements that overlap against the rules, and per text that does not
// fit its box or leaves the screen.
std::vector<std::string> LayoutFaults(const std::vector<UiElement>& elements, const std::vector<AllowedOverlap>& allowed,
                                      glm::vec2 screenSize);
// One line per element that lies on `area` (a figure's place on the screen).
std::vector<std::string> ElementsOver(const std::vector<UiElement>& elements, const engine::ui::Rect& area);

std::string PathOf(const engine::Node& node);
std::string Describe(const engine::ui::Rect& r);

// WCAG 2 contrast ratio of two sRGB colours (channels 0..1).
float ContrastRatio(glm::vec3 a, glm::vec3 b);

}  // namespace sftest
