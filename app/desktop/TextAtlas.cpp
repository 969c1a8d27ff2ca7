/*
 * Turns UTF-8 text into textured quads, rendering each glyph the first time it is needed into one
 * shared single-channel texture. Layout decodes the text, splits it into lines by measured width,
 * then places the glyphs from the top line down; measuring and placing both go through GetGlyph,
 * so measuring already fills the atlas. Fonts are cached by face and size, glyphs by face, size
 * and code point. A GL context must be current throughout, as uploads happen in the middle of
 * layout.
 */
#include "app/desktop/TextAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/core/Log.h"

namespace stepfight::desktop {

namespace {
constexpr const char* kDefaultFace = "DejaVuSans";
}

// The lead byte's high bits give the number of continuation bytes, and each of those adds six
// bits. For C3 A9, C3 >> 5 is 6, so one byte follows and cp starts at 3; (3 << 6) | 0x29 gives E9,
// "é".
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    char32_t cp = c;
    if (c >= 0x80) {
      if ((c >> 5) == 6) {
        extra = 1, cp = c & 0x1F;
      } else if ((c >> 4) == 14) {
        extra = 2, cp = c & 0x0F;
      } else if ((c >> 3) == 30) {
        extra = 3, cp = c & 0x07;
      } else {
        // A stray continuation byte, or a lead byte of F8 and above, costs one replacement
        // character.
        out.push_back(U'\uFFFD');
        ++i;
        continue;
      }
    }
    // A sequence cut off by the end of the text fails here, before its missing bytes are read.
    bool ok = i + extra < n;
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      ok = (d >> 6) == 2;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      // Only the lead byte is skipped, so the bytes after it get their own chance: C3 41 gives
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::string TextAtlas::FontFolder() {
  if (const char* env = std::getenv("SF_FONT_DIR"); env && *env) return env;
  return "/usr/share/fonts/truetype/dejavu";
}

TextAtlas::TextAtlas() {
  if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  const std::string path = FontFolder() + "/" + kDefaultFace + ".ttf";
  // Thrown before the texture is made, because a constructor that throws never runs its
  // destructor.
  if (!std::filesystem::exists(path)) throw std::runtime_error("no font at " + path + " (package fonts-dejavu-core)");
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Cleared texels keep the gaps between glyphs transparent under linear filtering.
  std::vector<std::uint8_t> zero(static_cast<std::size_t>(kSize) * kSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

TextAtlas::~TextAtlas() {
  for (auto& [key, font] : fonts_) {
    // Fonts that failed to open are cached as null.
    if (font) TTF_CloseFont(font);
  }
  glDeleteTextures(1, &texture_);
}

TTF_Font* TextAtlas::Font(const std::string& face, int pixelSize) {
  auto key = std::make_pair(face, pixelSize);
  auto it = fonts_.find(key);
  // A cached null is returned too, so a font that failed is not tried again and its messages are
  // logged once per face and size.
  if (it != fonts_.end()) return it->second;
  const std::string name = face.empty() ? kDefaultFace : face;
  std::string path = FontFolder() + "/" + name + ".ttf";
  if (!std::filesystem::exists(path)) {
    engine::log::Warning("Label: no font face \"" + name + "\"; using " + kDefaultFace);
    path = FontFolder() + "/" + kDefaultFace + ".ttf";
  }
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font) engine::log::Error("Label: cannot open " + path + ": " + TTF_GetError());
  fonts_[key] = font;
  return font;
}

void TextAtlas::Clear() {
  // This ends the life of references handed out by GetGlyph, and quads already laid out now point
  // at cleared cells.
  glyphs_.clear();
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  ++resets_;
  glBindTexture(GL_TEXTURE_2D, texture_);
  std::vector<std::uint8_t> zero(static_cast<std::size_t>(kSize) * kSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RED, GL_UNSIGNED_BYTE, zero.data());
}

// Fills the atlas in rows, left to right, with a one-pixel gap so that filtering does not pick up
// a neighbour. With the pen at (1000, 1), a row height of 20 and a glyph 30 wide, 1000 + 30 + 1
// exceeds 1024, so the glyph goes to (1, 22).
bool TextAtlas::Place(int w, int h, int& x, int& y) {
  // Too large even for an empty atlas with its one-pixel border.
  if (w + 2 > kSize || h + 2 > kSize) return false;
  if (penX_ + w + 1 > kSize) {
    penX_ = 1;
    penY_ += rowHeight_ + 1;
    rowHeight_ = 0;
  }
  if (penY_ + h + 1 > kSize) return false;
  x = penX_;
  y = penY_;
  penX_ += w + 1;
  rowHeight_ = std::max(rowHeight_, h);
  return true;
}

const TextAtlas::Glyph& TextAtlas::GetGlyph(const std::string& face, int pixelSize, TTF_Font* font, char32_t ch) {
  auto key = std::make_tuple(face, pixelSize, ch);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, static_cast<Uint32>(ch), &minx, &maxx, &miny, &maxy, &advance) == 0) g.advance = static_cast<float>(advance);
  // Blanks only move the pen and take no room in the atlas.
  if (ch != U' ' && ch != U'\t') {
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(ch), white);
    if (s) {
      SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(s);
      if (rgba) {
        int x = 0, y = 0;
        if (!Place(rgba->w, rgba->h, x, y)) {
          // Full: start over; glyphs laid out this frame before the reset draw from stale cells
          // for one frame at most.
          SDL_FreeSurface(rgba);
          // full_ allows one retry after a clear. If the glyph still finds no room it is stored
          // without pixels but with its advance, which ends the recursion and keeps the text
          // spacing.
          if (full_) return glyphs_[key] = g;
          full_ = true;
          Clear();
          return GetGlyph(face, pixelSize, font, ch);
        }
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
        SDL_LockSurface(rgba);
        for (int row = 0; row < rgba->h; ++row) {
          const auto* src = static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch;
          // RGBA32 means bytes in the order R, G, B, A on any endianness, so offset 3 is the
          // coverage. Rows are addressed by pitch, which may be wider than w * 4.
          for (int col = 0; col < rgba->w; ++col) alpha[static_cast<std::size_t>(row * rgba->w + col)] = src[col * 4 + 3];
        }
        SDL_UnlockSurface(rgba);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // The copied rows are tightly packed. With GL's default alignment of 4, a glyph 5 wide
        // would be read as if its rows were 8 bytes apart.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, rgba->w, rgba->h, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
        g.drawn = true;
        g.x = x;
        g.y = y;
        g.w = rgba->w;
        g.h = rgba->h;
        SDL_FreeSurface(rgba);
      }
    }
  }
  full_ = false;
  // Map nodes do not move, so the reference stays good while other glyphs are added, until the
  // next Clear.
  return glyphs_[key] = g;
}

// Sums the same advances that Layout moves by, so measured and drawn widths agree. New glyphs are
// rendered on the way, which may clear the atlas.
float TextAtlas::LineWidth(std::u32string_view line, TTF_Font* font, int pixelSize, const std::string& face) {
  float w = 0.f;
  for (char32_t ch : line) w += GetGlyph(face, pixelSize, font, ch).advance;
  return w;
}

std::vector<GlyphQuad> TextAtlas::Layout(std::string_view utf8, const std::string& face, int pixelSize, glm::vec2 rectMin,
                                         glm::vec2 rectMax, int alignment) {
  std::vector<GlyphQuad> out;
  if (pixelSize < 1 || utf8.empty()) return out;
  // Larger requests are laid out at 512, which limits the cells the 1024-pixel atlas is asked for.
  pixelSize = std::min(pixelSize, 512);
  TTF_Font* font = Font(face, pixelSize);
  if (!font) return out;
  const float width = rectMax.x - rectMin.x;
  // Lines: explicit breaks, then word wrap.
  std::vector<std::u32string> lines;
  const std::u32string text = DecodeUtf8(utf8);
  std::size_t start = 0;
  // The test includes the end of the text, so "a\n" yields "a" and then an empty line.
  while (start <= text.size()) {
    std::size_t end = text.find(U'\n', start);
    if (end == std::u32string::npos) end = text.size();
    std::u32string para = text.substr(start, end - start);
    if (para.empty()) lines.emplace_back();
    while (!para.empty()) {
      // The half pixel of slack keeps rounding from wrapping text that just fits its rectangle.
      if (LineWidth(para, font, pixelSize, face) <= width + 0.5f) {
        lines.push_back(para);
        break;
      }
      // Longest prefix ending before a space that fits; else cut a word.
      std::size_t cut = std::u32string::npos;
      // The search runs from the end down to index 1. A leading space is never a break, so each
      // cut takes at least one character and the loop ends.
      for (std::size_t i = para.size(); i-- > 1;) {
        if (para[i] == U' ' && LineWidth(std::u32string_view(para).substr(0, i), font, pixelSize, face) <= width + 0.5f) {
          cut = i;
          break;
        }
      }
      if (cut == std::u32string::npos) {
        // No space to break at: the line keeps as many characters as fit (at least one).
        std::size_t n = 1;
        while (n < para.size() && LineWidth(std::u32string_view(para).substr(0, n + 1), font, pixelSize, face) <= width + 0.5f) ++n;
        lines.push_back(para.substr(0, n));
        para = para.substr(n);
      } else {
        lines.push_back(para.substr(0, cut));
        // The space at the break is dropped rather than starting the next line.
        para = para.substr(cut + 1);
      }
    }
    start = end + 1;
  }
  const float lineSkip = static_cast<float>(TTF_FontLineSkip(font));
  const float fontHeight = static_cast<float>(TTF_FontHeight(font));
  // The last line counts its height, not its skip: three lines with skip 20 and height 18 make 58.
  const float blockHeight = lineSkip * static_cast<float>(lines.size() > 0 ? lines.size() - 1 : 0) + fontHeight;
  const int column = alignment % 3, row = alignment / 3;  // 0 left/upper, 1 centre, 2 right/lower
  // This is the upper edge of the first line, with y running up. Centring a block of 58 in 0..100
  // gives 79, which leaves 21 above and below.
  float top = row == 0 ? rectMax.y : row == 1 ? (rectMin.y + rectMax.y + blockHeight) * 0.5f : rectMin.y + blockHeight;
  top = std::round(top);
  for (const std::u32string& line : lines) {
    const float w = LineWidth(line, font, pixelSize, face);
    float x = column == 0 ? rectMin.x : column == 1 ? (rectMin.x + rectMax.x - w) * 0.5f : rectMax.x - w;
    // Rounding the start puts glyphs on whole pixels, since advances and line skips are whole too;
    // linear filtering would blur them otherwise.
    x = std::round(x);
    for (char32_t ch : line) {
      // The reference is used up before the next GetGlyph, which might clear the map.
      const Glyph& g = GetGlyph(face, pixelSize, font, ch);
      if (g.drawn) {
        GlyphQuad q;
        q.min = {x, top - static_cast<float>(g.h)};
        q.max = {x + static_cast<float>(g.w), top};
        q.uvMin = {static_cast<float>(g.x) / kSize, static_cast<float>(g.y) / kSize};
        q.uvMax = {static_cast<float>(g.x + g.w) / kSize, static_cast<float>(g.y + g.h) / kSize};
        out.push_back(q);
      }
      x += g.advance;
    }
    top -= lineSkip;
  }
  return out;
}

}  // namespace stepfight::desktop
