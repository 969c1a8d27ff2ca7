/*
 * Turns UTF-8 text into textured quads. Layout decodes the string, lets BreakLines wrap it with
 * LineWidth as the ruler, then walks the lines and emits a quad for each glyph that has pixels.
 * Measuring and walking both go through GetGlyph, which renders a glyph on first use, packs it
 * with Place and uploads it, so measuring already fills the atlas. The pen, the glyph map and the
 * texture have to be reset together, as Clear does. A GL context must be current from construction
 * to destruction.
 */
#include "app/desktop/TextAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"

namespace stepfight::desktop {

// The lead byte gives the number of continuation bytes and the top bits; each continuation byte
// adds six more. E2 82 AC starts as 2, becomes 0x82, then 0x20AC. After a failure only one byte is
// skipped, so E2 41 yields U+FFFD and then 'A' instead of swallowing the letter.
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
        out.push_back(U'\uFFFD');
        ++i;
        continue;
      }
    }
    // Tested before the loop reads ahead, so a sequence cut off by the end of the string is not
    // indexed past it.
    bool ok = i + extra < n;
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      ok = (d >> 6) == 2;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::string TextAtlas::FontFolder() { return FontSet::Folder(); }

// fonts_ is built before this body runs, so a missing font throws before a texture name exists.
TextAtlas::TextAtlas() {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  std::vector<std::uint8_t> zero(static_cast<std::size_t>(kSize) * kSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

TextAtlas::~TextAtlas() { glDeleteTextures(1, &texture_); }

void TextAtlas::Clear() {
  glyphs_.clear();
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  ++resets_;
  glBindTexture(GL_TEXTURE_2D, texture_);
  std::vector<std::uint8_t> zero(static_cast<std::size_t>(kSize) * kSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RED, GL_UNSIGNED_BYTE, zero.data());
}

// Fills rows left to right with a blank pixel between cells, so linear filtering does not pick up
// a neighbour. With the pen at 1000, a glyph 30 wide needs 1031 > 1024 and opens a new row below
// the tallest glyph of the last one. On false, x and y are left untouched.
bool TextAtlas::Place(int w, int h, int& x, int& y) {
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

// The returned reference points into glyphs_ and dies at the next Clear, so use it before asking
// for another glyph.
const TextAtlas::Glyph& TextAtlas::GetGlyph(const std::string& face, int pixelSize, TTF_Font* font, char32_t ch) {
  auto key = std::make_tuple(face, pixelSize, ch);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, static_cast<Uint32>(ch), &minx, &maxx, &miny, &maxy, &advance) == 0) g.advance = static_cast<float>(advance);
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
          // full_ still set means no glyph was finished since the last Clear, so clearing again
          // cannot help. Storing the glyph with its advance but no pixels ends the recursion.
          if (full_) return glyphs_[key] = g;
          full_ = true;
          Clear();
          return GetGlyph(face, pixelSize, font, ch);
        }
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
        SDL_LockSurface(rgba);
        for (int row = 0; row < rgba->h; ++row) {
          const auto* src = static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch;
          // Coverage sits in alpha, the fourth byte of RGBA32 on either byte order. Rows step by
          // pitch, which may exceed four times the width.
          for (int col = 0; col < rgba->w; ++col) alpha[static_cast<std::size_t>(row * rgba->w + col)] = src[col * 4 + 3];
        }
        SDL_UnlockSurface(rgba);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // With GL's default alignment of 4, a 13-pixel row would be read as 16 bytes and the glyph
        // would shear.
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
  return glyphs_[key] = g;
}

float TextAtlas::LineWidth(std::u32string_view line, TTF_Font* font, int pixelSize, const std::string& face) {
  float w = 0.f;
  for (char32_t ch : line) w += GetGlyph(face, pixelSize, font, ch).advance;
  return w;
}

std::vector<GlyphQuad> TextAtlas::Layout(std::string_view utf8, const std::string& face, int pixelSize, glm::vec2 rectMin,
                                         glm::vec2 rectMax, int alignment) {
  std::vector<GlyphQuad> out;
  if (pixelSize < 1 || utf8.empty()) return out;
  // Must equal the cap in TextMetrics::Measure, or measured and drawn text would differ.
  pixelSize = std::min(pixelSize, 512);
  TTF_Font* font = fonts_.Font(face, pixelSize);
  if (!font) return out;
  const std::vector<std::u32string> lines =
      BreakLines(DecodeUtf8(utf8), rectMax.x - rectMin.x,
                 [&](std::u32string_view line) { return LineWidth(line, font, pixelSize, face); });
  const BlockPlacement block = PlaceBlock(lines.size(), static_cast<float>(TTF_FontLineSkip(font)),
                                          static_cast<float>(TTF_FontHeight(font)), rectMin, rectMax, alignment);
  float top = block.top;
  for (const std::u32string& line : lines) {
    float x = LineLeft(LineWidth(line, font, pixelSize, face), rectMin, rectMax, alignment);
    for (char32_t ch : line) {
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
    top -= block.lineSkip;
  }
  return out;
}

}  // namespace stepfight::desktop
