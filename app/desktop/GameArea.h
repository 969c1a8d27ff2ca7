#pragma once
// Where the portrait game sits in a window of any shape. The layouts are made for a phone held
// upright: between the tallest phones (9:21) and 9:16 the game fills the window; a wider
// window (landscape, a desktop's fullscreen) shows it at 9:16 between bars left and right, and
// a narrower one between bars above and below. The game sees only its area: the engine's
// screen size is the area's size and pointer positions are taken relative to its corner. A
// screen of a fixed size (a replay's) is drawn scaled into the largest area of its shape.
#include <glm/vec2.hpp>

namespace stepfight::desktop {

struct GameArea {
  glm::ivec2 origin{0};  // bottom-left corner in the frame's pixels (bottom-left origin)
  glm::ivec2 size{1};
  // The engine's screen shown in it, in points: the area's own size unless a fixed screen is
  // drawn scaled into it.
  glm::ivec2 screen{1};

  // Screen points per frame pixel (exactly 1 where the screen is the area's size).
  glm::vec2 Scale() const { return glm::vec2(screen) / glm::vec2(size); }
  // Frame pixel (bottom-left origin) to the game's screen point; outside points stay outside.
  glm::vec2 ToScreen(glm::vec2 frame) const { return (frame - glm::vec2(origin)) * Scale(); }
  glm::vec2 ToFrame(glm::vec2 screen) const { return screen / Scale() + glm::vec2(origin); }
  bool Contains(glm::vec2 frame) const {
    const glm::vec2 p = frame - glm::vec2(origin);
    return p.x >= 0.f && p.y >= 0.f && p.x < static_cast<float>(size.x) && p.y < static_cast<float>(size.y);
  }
  bool operator==(const GameArea&) const = default;
};

// Width over height of the widest and the narrowest area the layouts are shown at.
inline constexpr float kWidestAspect = 9.f / 16.f;
inline constexpr float kNarrowestAspect = 9.f / 21.f;

// The game's area in a frame of `frame` pixels (sizes below one are taken as one).
GameArea FitGameArea(glm::ivec2 frame);
// The largest area of `screen`'s shape in the middle of a frame of `frame` pixels, showing
// that screen scaled.
GameArea FitScreenArea(glm::ivec2 frame, glm::ivec2 screen);

}  // namespace stepfight::desktop
