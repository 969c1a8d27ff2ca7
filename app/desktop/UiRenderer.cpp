/*
 * Draws the UI, a dimming veil or a whole-frame texture as batches of triangles through one
 * shader. Draw, DrawVeil and DrawFrame call Begin to set GL state, queue quads through AddQuad and
 * end with Flush, which uploads vertices_ and draws them. Images and glyphs share a batch, since
 * the picture is bound to unit 0 and the glyph atlas to unit 1. Only a change of picture texture,
 * or a large batch in Draw, flushes earlier, and quads keep the order in which they were queued.
 * Textures are cached per sprite, and Draw drops those that go unused.
 */
#include "app/desktop/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"

namespace stepfight::desktop {

namespace {

constexpr float kPi = 3.14159265358979f;
// Stands for no radial cut. Real sweeps reach at most 2 pi, about 6.28, so the comparisons with 9
// in the shader and in InsideRadialCut tell the two apart.
constexpr float kNoCut = 10.f;

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aRadial;
layout(location = 5) in float aGlyph;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vRadial;
out float vGlyph;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vRadial = aRadial;
  vGlyph = aGlyph;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The radial test mirrors InsideRadialCut below.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vRadial;
in float vGlyph;
uniform sampler2D uTexture;
uniform sampler2D uAtlas;
out vec4 fragColor;
const float PI = 3.14159265358979;
void main() {
  if (vRadial.w < 9.0) {
    vec2 d = vLocal - vRadial.xy;
    float a = atan(d.y, d.x) - vRadial.z;
    if (vRadial.w < 0.0) a = -a;
    a = mod(a + 1e-4, 2.0 * PI) - 1e-4;
    if (a > abs(vRadial.w)) discard;
  }
  vec4 c;
  if (vGlyph > 0.5) c = vec4(1.0, 1.0, 1.0, texture(uAtlas, vUv).r);
  else c = texture(uTexture, vUv);
  fragColor = c * vColor;
}
)";

}  // namespace

// Packs the cut as centre x, centre y, start angle and signed sweep, negative for clockwise, in
// the picture's 0..1 space with y up. Half of Radial360 from the top, clockwise, gives centre
// (0.5, 0.5), start pi/2 and sweep -pi.
glm::vec4 RadialCut(int method, int origin, bool clockwise, float amount) {
  using FM = engine::ui::Image::FillMethod;
  const auto m = static_cast<FM>(method);
  if (m != FM::Radial90 && m != FM::Radial180 && m != FM::Radial360) return {0, 0, 0, kNoCut};
  amount = std::clamp(amount, 0.f, 1.f);
  // Wraps the origin into 0..3 so that it can index the tables below: 5 becomes 1 and -1 becomes
  // 3.
  origin = ((origin % 4) + 4) % 4;
  glm::vec2 centre;
  float start = 0.f, sweep = 0.f;
  if (m == FM::Radial360) {
    // Origins bottom, right, top, left: start pointing at that side.
    const float starts[4] = {-kPi / 2, 0.f, kPi / 2, kPi};
    centre = {0.5f, 0.5f};
    start = starts[origin];
    sweep = 2.f * kPi;
  } else if (m == FM::Radial180) {
    // Origins bottom, left, top, right: the centre of that edge; sweeps over the half facing in.
    const glm::vec2 centres[4] = {{0.5f, 0.f}, {0.f, 0.5f}, {0.5f, 1.f}, {1.f, 0.5f}};
    const float inward[4] = {kPi / 2, 0.f, -kPi / 2, kPi};
    centre = centres[origin];
    // Backs off a quarter turn from the inward direction to begin along the edge. From the bottom,
    // clockwise, the sweep starts at pi (left), points up at half fill and ends at 0 (right).
    start = inward[origin] + (clockwise ? kPi / 2 : -kPi / 2);
    sweep = kPi;
  } else {
    // Origins bottom-left, top-left, top-right, bottom-right: the corner; sweeps the quarter.
    const glm::vec2 centres[4] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};
    const float diagonal[4] = {kPi / 4, -kPi / 4, -3 * kPi / 4, 3 * kPi / 4};
    centre = centres[origin];
    // The diagonal is the middle of the quarter, so backing off by pi/4 reaches its starting side:
    // bottom-left clockwise starts at pi/2, straight up, and ends pointing right.
    start = diagonal[origin] + (clockwise ? kPi / 4 : -kPi / 4);
    sweep = kPi / 2;
  }
  const float reach = sweep * amount;
  // A zero reach keeps its direction's sign only through a tiny magnitude.
  return {centre.x, centre.y, start, clockwise ? -std::max(reach, 1e-7f) : std::max(reach, 1e-7f)};
}

// Averages 2x2 blocks, rounding halves up: 0, 0, 0 and 2 give (2 + 2) / 4 = 1. Sizes round down
// but not below 1, so 5x3 becomes 2x1 and the odd last column and row are left out. rgba must hold
// width * height * 4 bytes.
std::vector<std::uint8_t> HalfSize(const std::vector<std::uint8_t>& rgba, int width, int height) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  auto at = [&](int x, int y, int c) {
    // Takes effect when a side is one pixel long: the second sample would lie outside, so the
    // first is repeated.
    x = std::min(x, width - 1);
    y = std::min(y, height - 1);
    return static_cast<int>(rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)]);
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
        out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return out;
}

// Take a clockwise half from the top, start pi/2 and sweep -pi. A point to the right has angle 0,
// so a is -pi/2, negated to pi/2, which is within pi. A point to the left has angle pi and ends as
// 3 pi/2, outside.
bool InsideRadialCut(const glm::vec4& cut, glm::vec2 local) {
  if (cut.w >= 9.f) return true;
  glm::vec2 d = local - glm::vec2(cut.x, cut.y);
  float a = std::atan2(d.y, d.x) - cut.z;
  if (cut.w < 0.f) a = -a;
  // The small shift keeps a point on the starting edge, where rounding may give -0.00001, from
  // wrapping to almost a full turn. fmod keeps the sign of its input, unlike GLSL's mod, so a
  // negative result needs the extra turn added below.
  a = std::fmod(a + 1e-4f, 2.f * kPi);
  if (a < 0.f) a += 2.f * kPi;
  a -= 1e-4f;
  // The second test rejects the tiny 1e-7 reach that RadialCut returns for an empty fill.
  return a <= std::abs(cut.w) && std::abs(cut.w) > 1e-6f;
}

UiRenderer::UiRenderer() {
  std::string error;
  program_ = LinkProgram(kVertex, kFragment, &error);
  if (!program_) throw std::runtime_error("UI shader: " + error);
  uScreen_ = glGetUniformLocation(program_, "uScreen");
  glUseProgram(program_);
  // The sampler units set here must match the ones Flush binds: 0 for the picture, 1 for the
  // atlas.
  glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
  glUniform1i(glGetUniformLocation(program_, "uAtlas"), 1);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  auto attrib = [](GLuint index, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
  };
  // Indices and sizes must match the layout locations in kVertex. The VAO remembers vbo_, and
  // since Flush refills that same buffer object, these pointers stay valid when it grows.
  attrib(0, 2, offsetof(Vertex, position));
  attrib(1, 2, offsetof(Vertex, uv));
  attrib(2, 4, offsetof(Vertex, color));
  attrib(3, 2, offsetof(Vertex, local));
  attrib(4, 4, offsetof(Vertex, radial));
  attrib(5, 1, offsetof(Vertex, glyph));
  glBindVertexArray(0);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // This texture has one level only; the default minifying filter expects mipmaps and would leave
  // it incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  atlas_ = std::make_unique<TextAtlas>();
}

// atlas_ is destroyed after this body, so the GL context must outlive the whole object.
UiRenderer::~UiRenderer() {
  for (auto& [sprite, cached] : textures_) glDeleteTextures(1, &cached.texture);
  glDeleteTextures(1, &white_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

// A null or zero-sized sprite gets the white pixel, so the image shows as its plain colour. The
// returned name stays owned by this class, and Draw may delete it later, so callers must not keep
// it.
GLuint UiRenderer::TextureFor(const engine::Sprite* sprite) {
  if (!sprite || sprite->Width() <= 0 || sprite->Height() <= 0) return white_;
  Cached& c = textures_[sprite];
  // A different picture at a reused address is uploaded afresh.
  if (c.texture && (c.path != sprite->Path() || c.width != sprite->Width() || c.height != sprite->Height())) {
    glDeleteTextures(1, &c.texture);
    c.texture = 0;
  }
  if (!c.texture) {
    glGenTextures(1, &c.texture);
    glBindTexture(GL_TEXTURE_2D, c.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The smaller levels are made here: a software rasteriser's glGenerateMipmap builds shaders
    // for it, which cost the first frame more than all the rest of its drawing.
    int w = sprite->Width(), h = sprite->Height();
    std::vector<std::uint8_t> level = sprite->Pixels();
    // The chain has to reach 1x1, or the mipmapped filter set below finds the texture incomplete.
    // A 5x3 picture gives levels 5x3, 2x1 and 1x1; the halving here must stay in step with
    // HalfSize.
    for (GLint i = 0;; ++i) {
      glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
      if (w == 1 && h == 1) break;
      level = HalfSize(level, w, h);
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    c.path = sprite->Path();
    c.width = sprite->Width();
    c.height = sprite->Height();
  }
  c.lastFrame = frame_;
  return c.texture;
}

void UiRenderer::AddQuad(GLuint texture, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                         const glm::vec4& color, const glm::vec4& radial, float glyph, glm::vec2 localMin,
                         glm::vec2 localMax) {
  // Glyph quads do not force a flush, because they sample the atlas whatever picture is bound. The
  // check must come before batchTexture_ changes, as Flush draws the queued quads with the old
  // texture.
  if (glyph < 0.5f && texture != batchTexture_ && !vertices_.empty()) Flush();
  if (glyph < 0.5f) batchTexture_ = texture;
  // Screen y runs up, texture v runs down: the top edge takes uvMin.y.
  const Vertex a{{min.x, min.y}, {uvMin.x, uvMax.y}, color, {localMin.x, localMin.y}, radial, glyph};
  const Vertex b{{max.x, min.y}, {uvMax.x, uvMax.y}, color, {localMax.x, localMin.y}, radial, glyph};
  const Vertex c{{max.x, max.y}, {uvMax.x, uvMin.y}, color, {localMax.x, localMax.y}, radial, glyph};
  const Vertex d{{min.x, max.y}, {uvMin.x, uvMin.y}, color, {localMin.x, localMax.y}, radial, glyph};
  for (const Vertex& v : {a, b, c, a, c, d}) vertices_.push_back(v);
}

void UiRenderer::AddImage(const engine::ui::Image& image, const engine::ui::Rect& full, const glm::vec4& color) {
  using engine::ui::Image;
  const engine::Sprite* sprite = image.Picture();
  engine::ui::Rect rect = full;
  if (image.preserveAspect && sprite && sprite->Width() > 0 && sprite->Height() > 0 && rect.Width() > 0 &&
      rect.Height() > 0) {
    const float aspect = static_cast<float>(sprite->Width()) / static_cast<float>(sprite->Height());
    glm::vec2 size = rect.Size();
    // Shrinks the side that is too long. A 200x100 picture has aspect 2; in a 100x100 rectangle
    // the ratio 1 is smaller, so the height becomes 100 / 2 = 50.
    if (size.x / size.y > aspect) size.x = size.y * aspect; else size.y = size.x / aspect;
    const glm::vec2 c = rect.Center();
    rect = {c - size * 0.5f, c + size * 0.5f};
  }
  const GLuint tex = TextureFor(sprite);
  glm::vec2 uvMin(0.f), uvMax(1.f), localMin(0.f), localMax(1.f);
  glm::vec4 radial(0, 0, 0, kNoCut);
  if (image.type == Image::Type::Filled) {
    const float amount = image.FillAmount();
    if (amount <= 0.f) return;
    if (image.fillMethod == Image::FillMethod::Horizontal || image.fillMethod == Image::FillMethod::Vertical) {
      const engine::ui::Rect cut = image.FilledRect(rect);
      const glm::vec2 size = rect.Size();
      auto frac = [&](glm::vec2 p) {
        return glm::vec2(size.x != 0.f ? (p.x - rect.min.x) / size.x : 0.f, size.y != 0.f ? (p.y - rect.min.y) / size.y : 0.f);
      };
      localMin = frac(cut.min);
      localMax = frac(cut.max);
      // v runs down the picture while local y runs up.
      uvMin = {localMin.x, 1.f - localMax.y};
      uvMax = {localMax.x, 1.f - localMin.y};
      rect = cut;
    } else {
      // The quad keeps its full size here; the fragment shader discards what lies outside the
      // sweep.
      radial = RadialCut(static_cast<int>(image.fillMethod), image.fillOrigin, image.fillClockwise, amount);
    }
  }
  AddQuad(tex, rect.min, rect.max, uvMin, uvMax, color, radial, 0.f, localMin, localMax);
}

void UiRenderer::AddLabel(const engine::ui::Label& label, const engine::ui::Rect& rect, const glm::vec4& color) {
  if (label.text.empty() || color.a <= 0.f) return;
  float scale = 1.f;
  if (const auto* canvas = label.GetNode().GetComponentInParent<engine::ui::Canvas>()) scale = canvas->ScaleFactor();
  // A font size of 24 at scale 1.5 is rendered at 36 pixels, so glyph texels map one to one to the
  // screen instead of being stretched.
  const int px = static_cast<int>(std::lround(static_cast<float>(label.fontSize) * scale));
  for (const GlyphQuad& q :
       atlas_->Layout(label.text, label.font, px, rect.min, rect.max, static_cast<int>(label.alignment))) {
    AddQuad(0, q.min, q.max, q.uvMin, q.uvMax, color, glm::vec4(0, 0, 0, kNoCut), 1.f);
  }
}

int UiRenderer::Flush() {
  if (vertices_.empty()) return 0;
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const std::size_t bytes = vertices_.size() * sizeof(Vertex);
  if (bytes > vboCapacity_) {
    vboCapacity_ = std::max<std::size_t>(bytes * 2, 64 * 1024);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
  } else {
    // Asking for fresh storage of the same size spares the driver from waiting for draws that
    // still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);  // orphan
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  glActiveTexture(GL_TEXTURE0);
  // batchTexture_ is still 0 when only glyphs were queued since Begin; unit 0 then gets the white
  // pixel.
  glBindTexture(GL_TEXTURE_2D, batchTexture_ ? batchTexture_ : white_);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas_->Texture());
  glActiveTexture(GL_TEXTURE0);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  vertices_.clear();
  return 1;
}

void UiRenderer::Begin(const GameArea& area) {
  glViewport(area.origin.x, area.origin.y, area.size.x, area.size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha takes a source factor of one: a half-transparent quad over an empty target leaves 0.5,
  // where GL_SRC_ALPHA would leave 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(uScreen_, static_cast<float>(area.screen.x), static_cast<float>(area.screen.y));
  glBindVertexArray(vao_);
  vertices_.clear();
  // The name from the last frame may belong to a texture that Draw has since deleted.
  batchTexture_ = 0;
}

int UiRenderer::DrawVeil(const GameArea& area, std::string_view caption) {
  Begin(area);
  const glm::vec2 size(area.screen);
  AddQuad(white_, {0.f, 0.f}, size, glm::vec2(0.f), glm::vec2(1.f), {0.f, 0.f, 0.f, 0.6f}, glm::vec4(0, 0, 0, kNoCut), 0.f);
  // The caption's size follows the area's width, as the portrait layout's titles do.
  const int px = std::max(12, static_cast<int>(std::lround(size.x * 0.11f)));
  for (const GlyphQuad& q : atlas_->Layout(caption, "", px, {0.f, 0.f}, size, 4))
    AddQuad(0, q.min, q.max, q.uvMin, q.uvMax, glm::vec4(1.f), glm::vec4(0, 0, 0, kNoCut), 1.f);
  const int calls = Flush();
  glBindVertexArray(0);
  return calls;
}

void UiRenderer::DrawFrame(GLuint texture, glm::ivec2 size) {
  Begin(GameArea{glm::ivec2(0), size, size});
  // Begin turned blending on, but the frame has to replace what is there whatever its alpha.
  // Blending is restored at the end; the scissor test stays off.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  // The frame's v runs up: its bottom row goes to the bottom edge.
  AddQuad(texture, {0.f, 0.f}, glm::vec2(size), {0.f, 1.f}, {1.f, 0.f}, glm::vec4(1.f), glm::vec4(0, 0, 0, kNoCut), 0.f);
  Flush();
  glBindVertexArray(0);
  glEnable(GL_BLEND);
}

int UiRenderer::Draw(const GameArea& area) {
  ++frame_;
  Begin(area);
  int calls = 0;
  for (const engine::ui::DrawItem& item : engine::ui::BuildDrawList()) {
    if (item.color.a <= 0.f) continue;
    if (const auto* image = dynamic_cast<const engine::ui::Image*>(item.graphic)) {
      AddImage(*image, item.screenRect, item.color);
    } else if (const auto* label = dynamic_cast<const engine::ui::Label*>(item.graphic)) {
      // Glyphs come from the atlas, which is bound beside every batch's texture.
      AddLabel(*label, item.screenRect, item.color);
    }
    // Keeps a batch near 10,000 quads. The test comes after a whole item, so a long label can run
    // past the limit.
    if (vertices_.size() > 60000) calls += Flush();
  }
  calls += Flush();
  glBindVertexArray(0);
  // Textures of pictures not drawn for a while go.
  for (auto it = textures_.begin(); it != textures_.end();) {
    // Runs after the last Flush, so no queued quad still refers to a texture deleted here. The age
    // counts calls to Draw, the one place that advances frame_.
    if (frame_ - it->second.lastFrame > 600) {
      glDeleteTextures(1, &it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  return calls;
}

}  // namespace stepfight::desktop
