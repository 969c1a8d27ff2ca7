#pragma once
// The window's fonts and how it breaks and places lines of text, without a GL context: the
// glyph atlas draws with them, and the layout checks measure labels with them headless.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

typedef struct _TTF_Font TTF_Font;

namespace stepfight::desktop {

// DejaVu faces by name ("" = DejaVuSans) and whole-pixel size, opened once each.
class FontSet {
 public:
  // Throws std::runtime_error when SDL_ttf cannot start or the default face is not installed.
  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // nullptr (logged) when the face cannot be opened; an unknown face falls back to the default.
  TTF_Font* Font(const std::string& face, int pixelSize);
  // Where the faces live (SF_FONT_DIR overrides).
  static std::string Folder();

 private:
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

// Lines of `text`: explicit breaks, then wraps at spaces where a line is wider than `width`; a
// word wider than `width` alone is cut (at least one character per line).
std::vector<std::u32string> BreakLines(const std::u32string& text, float width,
                                       const std::function<float(std::u32string_view)>& lineWidth);

// Where a block of lines goes in a rectangle (bottom-left origin) for an alignment 0..8
// (upper-left … lower-right): the top edge of the first line, and each line's left edge.
struct BlockPlacement {
  float top = 0.f;
  float lineSkip = 0.f;
  float height = 0.f;
};
BlockPlacement PlaceBlock(std::size_t lines, float lineSkip, float fontHeight, glm::vec2 rectMin, glm::vec2 rectMax,
                          int alignment);
float LineLeft(float width, glm::vec2 rectMin, glm::vec2 rectMax, int alignment);

// The rectangle a label's text takes when drawn, and whether it stays inside its own box.
struct TextExtent {
  glm::vec2 min{0.f}, max{0.f};
  int lines = 0;
  bool fits = true;  // no line wider than the box, the block no taller than it
};

class TextMetrics {
 public:
  TextExtent Measure(std::string_view utf8, const std::string& face, int pixelSize, glm::vec2 rectMin,
                     glm::vec2 rectMax, int alignment);

 private:
  FontSet fonts_;
};

}  // namespace stepfight::desktop
