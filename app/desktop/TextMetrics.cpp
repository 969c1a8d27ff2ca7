/*
 * Finds and opens fonts, breaks text into lines, places the block in a rectangle and measures the
 * result. BreakLines, PlaceBlock and LineLeft hold the wrapping and placing rules;
 * TextAtlas::Layout and TextMetrics::Measure both call them in that order, so a change here moves
 * drawn and measured text alike. BreakLines takes its ruler as a callback because the atlas
 * measures through its glyph cache while Measure asks SDL_ttf directly.
 */
#include "app/desktop/TextMetrics.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/desktop/TextAtlas.h"
#include "engine/core/Log.h"

namespace stepfight::desktop {

namespace {
constexpr const char* kDefaultFace = "DejaVuSans";
}

std::string FontSet::Folder() {
  if (const char* env = std::getenv("SF_FONT_DIR"); env && *env) return env;
  return "/usr/share/fonts/truetype/dejavu";
}

FontSet::FontSet() {
  if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  const std::string path = Folder() + "/" + kDefaultFace + ".ttf";
  if (!std::filesystem::exists(path)) throw std::runtime_error("no font at " + path + " (package fonts-dejavu-core)");
}

FontSet::~FontSet() {
  for (auto& [key, font] : fonts_) {
    if (font) TTF_CloseFont(font);
  }
}

// The result is stored under the requested name even after a fallback or a failed open, so the
// message comes once per face and size and a null is not retried. The set owns the fonts; callers
// must not close them.
TTF_Font* FontSet::Font(const std::string& face, int pixelSize) {
  auto key = std::make_pair(face, pixelSize);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const std::string name = face.empty() ? kDefaultFace : face;
  std::string path = Folder() + "/" + name + ".ttf";
  if (!std::filesystem::exists(path)) {
    engine::log::Warning("Label: no font face \"" + name + "\"; using " + kDefaultFace);
    path = Folder() + "/" + kDefaultFace + ".ttf";
  }
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font) engine::log::Error("Label: cannot open " + path + ": " + TTF_GetError());
  fonts_[key] = font;
  return font;
}

// With ten-pixel characters and a width of 50, "hello world" measures 110, so it is cut at index
// 5: "hello" fits, the space is dropped and "world" starts the next line. Empty text still gives
// one empty line.
std::vector<std::u32string> BreakLines(const std::u32string& text, float width,
                                       const std::function<float(std::u32string_view)>& lineWidth) {
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  // The test is <= because after a final '\n' start equals the size, and that last pass adds the
  // empty line.
  while (start <= text.size()) {
    std::size_t end = text.find(U'\n', start);
    if (end == std::u32string::npos) end = text.size();
    std::u32string para = text.substr(start, end - start);
    if (para.empty()) lines.emplace_back();
    while (!para.empty()) {
      if (lineWidth(para) <= width + 0.5f) {
        lines.push_back(para);
        break;
      }
      // Longest prefix ending before a space that fits; else cut a word.
      std::size_t cut = std::u32string::npos;
      // Stops at index 1, so a leading space is not taken as a cut that leaves an empty line.
      for (std::size_t i = para.size(); i-- > 1;) {
        if (para[i] == U' ' && lineWidth(std::u32string_view(para).substr(0, i)) <= width + 0.5f) {
          cut = i;
          break;
        }
      }
      if (cut == std::u32string::npos) {
        // Taking one character unconditionally guarantees progress even when the width is zero.
        std::size_t n = 1;
        while (n < para.size() && lineWidth(std::u32string_view(para).substr(0, n + 1)) <= width + 0.5f) ++n;
        lines.push_back(para.substr(0, n));
        para = para.substr(n);
      } else {
        lines.push_back(para.substr(0, cut));
        para = para.substr(cut + 1);
      }
    }
    start = end + 1;
  }
  return lines;
}

// Two lines with skip 20 and font height 24 are 44 high. Centred between 0 and 100, their top is
// (0 + 100 + 44) / 2 = 72 and their bottom 28.
BlockPlacement PlaceBlock(std::size_t lines, float lineSkip, float fontHeight, glm::vec2 rectMin, glm::vec2 rectMax,
                          int alignment) {
  BlockPlacement p;
  p.lineSkip = lineSkip;
  p.height = lineSkip * static_cast<float>(lines > 0 ? lines - 1 : 0) + fontHeight;
  const int row = alignment / 3;  // 0 upper, 1 middle, 2 lower
  const float top = row == 0 ? rectMax.y : row == 1 ? (rectMin.y + rectMax.y + p.height) * 0.5f : rectMin.y + p.height;
  p.top = std::round(top);
  return p;
}

float LineLeft(float width, glm::vec2 rectMin, glm::vec2 rectMax, int alignment) {
  const int column = alignment % 3;  // 0 left, 1 centre, 2 right
  return std::round(column == 0 ? rectMin.x : column == 1 ? (rectMin.x + rectMax.x - width) * 0.5f : rectMax.x - width);
}

// Follows the steps of TextAtlas::Layout. Empty text, a size below 1 or no font returns the
// default extent: zero lines, fits true.
TextExtent TextMetrics::Measure(std::string_view utf8, const std::string& face, int pixelSize, glm::vec2 rectMin,
                                glm::vec2 rectMax, int alignment) {
  TextExtent out;
  if (pixelSize < 1 || utf8.empty()) return out;
  pixelSize = std::min(pixelSize, 512);
  TTF_Font* font = fonts_.Font(face, pixelSize);
  if (!font) return out;
  auto width = [font](std::u32string_view line) {
    float w = 0.f;
    for (char32_t ch : line) {
      int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
      if (TTF_GlyphMetrics32(font, static_cast<Uint32>(ch), &minx, &maxx, &miny, &maxy, &advance) == 0)
        w += static_cast<float>(advance);
    }
    return w;
  };
  const std::vector<std::u32string> lines = BreakLines(DecodeUtf8(utf8), rectMax.x - rectMin.x, width);
  const BlockPlacement block = PlaceBlock(lines.size(), static_cast<float>(TTF_FontLineSkip(font)),
                                          static_cast<float>(TTF_FontHeight(font)), rectMin, rectMax, alignment);
  out.lines = static_cast<int>(lines.size());
  // The x range starts inverted so that the first line's edges replace both ends.
  out.min = {rectMax.x, block.top - block.height};
  out.max = {rectMin.x, block.top};
  for (const std::u32string& line : lines) {
    const float w = width(line);
    const float left = LineLeft(w, rectMin, rectMax, alignment);
    out.min.x = std::min(out.min.x, left);
    out.max.x = std::max(out.max.x, left + w);
    if (w > rectMax.x - rectMin.x + 0.5f) out.fits = false;
  }
  if (block.height > rectMax.y - rectMin.y + 0.5f) out.fits = false;
  // A word cut in two does not fit either: the box is too narrow for it.
  const std::u32string whole = DecodeUtf8(utf8);
  std::size_t spacesAndBreaks = 0;
  for (char32_t ch : whole) spacesAndBreaks += (ch == U' ' || ch == U'\n') ? 1 : 0;
  // Each space or break can start at most one new line, so a higher count proves a cut:
  // "wonderful" on two lines gives 2 > 0 + 1.
  if (lines.size() > spacesAndBreaks + 1) out.fits = false;
  return out;
}

}  // namespace stepfight::desktop
