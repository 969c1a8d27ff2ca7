#pragma once
// Draws the UI over the scene from the UI components: every root canvas in sort order, each
// element in hierarchy order (engine::ui::BuildDrawList). Images draw their sprite (or a plain
// rectangle) tinted, cut by their fill amount (horizontal, vertical or radial), faded by their
// groups; labels draw through the glyph atlas with their size, colour and alignment.
// Consecutive elements that share a texture are drawn in one call. Needs a current GL context.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <glm/glm.hpp>
#include "app/desktop/GameArea.h"
#include "app/desktop/Gl.h"
#include "app/desktop/TextAtlas.h"

namespace engine {
class Sprite;
}
namespace engine::ui {
class Image;
class Label;
struct Rect;
}

namespace stepfight::desktop {

class UiRenderer {
 public:
  // Throws std::runtime_error when the shaders or the default font are missing.
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Draws the engine's UI into the bound framebuffer's `area` (its screen points scaled to the
  // area's pixels); returns the draw calls made.
  int Draw(const GameArea& area);
  // A dim cover over the whole area with `caption` large in its middle (white on black at 60 %:
  // at least 5.7:1 over any pixel), as the window shows while it is paused; the draw calls.
  int DrawVeil(const GameArea& area, std::string_view caption);
  // Copies `texture` (a frame, rows bottom to top) over the bound framebuffer's `size` pixels,
  // without blending.
  void DrawFrame(GLuint texture, glm::ivec2 size);
  TextAtlas& Text() { return *atlas_; }

  struct Vertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local;   // 0..1 across the element's rectangle
    glm::vec4 radial;  // centre (x, y), start angle, signed sweep x amount (10: no radial cut)
    float glyph;       // 1: alpha from the glyph atlas
  };

 private:
  void AddImage(const engine::ui::Image& image, const engine::ui::Rect& rect, const glm::vec4& color);
  void AddLabel(const engine::ui::Label& label, const engine::ui::Rect& rect, const glm::vec4& color);
  void AddQuad(GLuint texture, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
               const glm::vec4& radial, float glyph, glm::vec2 localMin = glm::vec2(0.f),
               glm::vec2 localMax = glm::vec2(1.f));
  GLuint TextureFor(const engine::Sprite* sprite);
  int Flush();
  // GL state for drawing into the area, in its screen points; vertices cleared.
  void Begin(const GameArea& area);

  GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
  GLint uScreen_ = -1;
  std::unique_ptr<TextAtlas> atlas_;
  struct Cached {
    GLuint texture = 0;
    std::string path;
    int width = 0, height = 0;
    std::int64_t lastFrame = 0;
  };
  std::map<const engine::Sprite*, Cached> textures_;
  std::int64_t frame_ = 0;
  std::vector<Vertex> vertices_;
  GLuint batchTexture_ = 0;
  std::size_t vboCapacity_ = 0;
};

// The radial cut parameters of a filled image (see UiRenderer::Vertex::radial); method and
// origin as engine::ui::Image has them.
glm::vec4 RadialCut(int method, int origin, bool clockwise, float amount);
// The next smaller mipmap level of an RGBA picture (rows as stored): each pixel the mean of a
// 2×2 block, the last row or column repeated where a side is odd; sides halve down to 1.
std::vector<std::uint8_t> HalfSize(const std::vector<std::uint8_t>& rgba, int width, int height);
// Whether a point at `local` (0..1 across the rectangle) is inside the cut (the shader's test).
bool InsideRadialCut(const glm::vec4& cut, glm::vec2 local);

}  // namespace stepfight::desktop
