#pragma once
// Drawn UI elements: the shared base (colour, raycast target), images and labels.
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Geometry.h"

namespace engine {
class Sprite;
}

namespace engine::ui {

class Graphic : public Component {
 public:
  const char* TypeName() const override { return "Graphic"; }

  const glm::vec4& Color() const { return color; }
  void SetColor(const glm::vec4& c) { color = c; }
  float Alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }
  bool RaycastTarget() const { return raycastTarget; }
  void SetRaycastTarget(bool on) { raycastTarget = on; }

  // Multiplier a selectable applies for its state (pressed, disabled); white by default.
  const glm::vec4& StateTint() const { return stateTint_; }
  void SetStateTint(const glm::vec4& t) { stateTint_ = t; }
  // Colour to draw with: colour × state tint, alpha × the alpha of the enclosing groups.
  glm::vec4 DrawColor() const;

  glm::vec4 color{1.f};
  bool raycastTarget = true;

 private:
  glm::vec4 stateTint_{1.f};
};

class Image : public Graphic {
 public:
  const char* TypeName() const override { return "Image"; }

  enum class Type { Simple = 0, Sliced = 1, Filled = 2 };
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; radial fills start at
  // corner or edge `fillOrigin` (0 bottom/left … 3) and run clockwise when `fillClockwise`.

  // Picture by resource path without extension ("Art/btn_fight"); "" clears it. A picture that
  // cannot be found is logged and cleared: the image then draws as a tinted rectangle.
  const std::string& SpritePath() const { return sprite_; }
  void SetSprite(const std::string& path);
  bool HasSprite() const { return picture_ != nullptr; }
  // The loaded picture (nullptr: none; draw a tinted rectangle).
  const engine::Sprite* Picture() const { return picture_.get(); }

  float FillAmount() const { return fillAmount_; }
  // Clamped to [0, 1].
  void SetFillAmount(float amount);

  // For horizontal and vertical fills: the part of `full` left visible by the fill amount.
  // Other image kinds return `full`.
  Rect FilledRect(const Rect& full) const;

  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

 private:
  std::string sprite_;
  std::shared_ptr<const engine::Sprite> picture_;
  float fillAmount_ = 1.f;
};

class Label : public Graphic {
 public:
  const char* TypeName() const override { return "Label"; }

  enum class Alignment {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
  };

  const std::string& Text() const { return text; }
  void SetText(std::string t) { text = std::move(t); }
  int FontSize() const { return fontSize; }
  void SetFontSize(int size) { fontSize = size; }

  std::string text;
  int fontSize = 36;
  Alignment alignment = Alignment::MiddleCenter;
  std::string font;  // "" = the front end's default face
};

}  // namespace engine::ui
