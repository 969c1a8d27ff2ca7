#pragma once
// Glyphs of DejaVu faces rendered by SDL2_ttf into one alpha texture, and text laid out in it.
// Faces are found by name in the DejaVu folder ("" = DejaVuSans); sizes are whole pixels.
// When the atlas fills up it is cleared and refilled with what the next frames need.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>
#include <glm/glm.hpp>
#include "app/desktop/Gl.h"
#include "app/desktop/TextMetrics.h"

namespace stepfight::desktop {

struct GlyphQuad {
  glm::vec2 min, max;      // screen pixels, bottom-left origin
  glm::vec2 uvMin, uvMax;  // atlas coordinates (v down)
};

class TextAtlas {
 public:
  static constexpr int kSize = 1024;
  // Throws std::runtime_error when SDL_ttf cannot start or no default face is installed.
  TextAtlas();
  ~TextAtlas();
  TextAtlas(const TextAtlas&) = delete;
  TextAtlas& operator=(const TextAtlas&) = delete;

  GLuint Texture() const { return texture_; }
  // Quads for `utf8` at `pixelSize` inside `rect` (min, max; bottom-left origin) with the
  // alignment 0..8 (upper-left … lower-right). Lines break at '\n' and wrap at spaces when
  // wider than the rectangle.
  std::vector<GlyphQuad> Layout(std::string_view utf8, const std::string& face, int pixelSize, glm::vec2 rectMin,
                                glm::vec2 rectMax, int alignment);
  // Pixel width of one line of text.
  float LineWidth(std::u32string_view line, TTF_Font* font, int pixelSize, const std::string& face);
  // Times the atlas was cleared to make room.
  int Resets() const { return resets_; }
  // Where the default face lives.
  static std::string FontFolder();

 private:
  struct Glyph {
    bool drawn = false;  // has pixels in the atlas
    int x = 0, y = 0, w = 0, h = 0;
    float advance = 0.f;
  };
  const Glyph& GetGlyph(const std::string& face, int pixelSize, TTF_Font* font, char32_t ch);
  bool Place(int w, int h, int& x, int& y);
  void Clear();

  GLuint texture_ = 0;
  FontSet fonts_;
  std::map<std::tuple<std::string, int, char32_t>, Glyph> glyphs_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  int resets_ = 0;
  bool full_ = false;
};

// Code points of UTF-8 text; a broken sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace stepfight::desktop
