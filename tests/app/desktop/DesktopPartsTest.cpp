// Pieces of the desktop front end that need no window: size flags, radial fill cuts, UTF-8
// decoding for labels, and the primitive meshes.
#include <gtest/gtest.h>

#include <cmath>

#include "app/desktop/DesktopRun.h"
#include "app/desktop/DesktopSettings.h"
#include "app/desktop/GameArea.h"
#include "tests/support/TempDir.h"
#include <fstream>
#include "app/desktop/Meshes.h"
#include "app/desktop/Pose.h"
#include "engine/core/Scene.h"
#include "app/desktop/TextAtlas.h"
#include "app/desktop/UiRenderer.h"
#include "engine/core/Material.h"
#include "engine/core/Resources.h"
#include "game/DataMgr.h"
#include "tables/Model/Models.h"
#include "engine/ui/Graphic.h"

namespace {

using stepfight::desktop::InsideRadialCut;
using stepfight::desktop::RadialCut;
using FM = engine::ui::Image::FillMethod;

// The whole text must match: digits, one "x" or "X", digits, with nothing before or after. A
// leading space, a sign or a third part fails, as does a side of 0, and the upper limit lies
// somewhere from 1920 to below 20000.
TEST(DesktopParts, SizeFlags) {
  struct Case {
    const char* text;
    std::optional<glm::ivec2> size;
  };
  const Case cases[] = {
      {"540x960", glm::ivec2(540, 960)}, {"1080X1920", glm::ivec2(1080, 1920)}, {"1x1", glm::ivec2(1, 1)},
      {"540", std::nullopt},             {"x960", std::nullopt},               {"540x", std::nullopt},
      {"0x960", std::nullopt},           {"-5x960", std::nullopt},             {"540x960x2", std::nullopt},
      {"20000x100", std::nullopt},       {" 540x960", std::nullopt},           {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stepfight::desktop::ParseSize(c.text), c.size) << c.text;
  }
}

TEST(DesktopParts, TheGameAreaKeepsThePortraitShapeInEveryWindow) {
  using stepfight::desktop::FitGameArea;
  using stepfight::desktop::GameArea;
  struct Case {
    glm::ivec2 frame;
    GameArea area;
  };
  // The area's height may be from 16/9 to 21/9 of its width; a frame between those is used whole,
  // as 400x900 is at 2.25. A wider frame keeps its height: 540 * 9/16 = 303.75 rounds to 304, and
  // (960 - 304) / 2 puts the area at x = 328. A narrower one keeps its width: 300 * 21/9 = 700,
  // and (960 - 700) / 2 = 130. An odd remainder rounds down, so 720 - 563 = 157 gives 78. An empty
  // or negative frame still yields a 1x1 area, so the size is not zero there.
  const Case cases[] = {
      {{540, 960}, {{0, 0}, {540, 960}}},       // the layouts' own shape
      {{1080, 2520}, {{0, 0}, {1080, 2520}}},   // the tallest phone: still all of it
      {{400, 900}, {{0, 0}, {400, 900}}},
      {{960, 540}, {{328, 0}, {304, 540}}},     // landscape: bars left and right
      {{1920, 1080}, {{656, 0}, {608, 1080}}},  // a desktop's fullscreen
      {{720, 1000}, {{78, 0}, {563, 1000}}},    // a little too wide
      {{300, 960}, {{0, 130}, {300, 700}}},     // too narrow: bars above and below
      {{0, -3}, {{0, 0}, {1, 1}}},              // a window being made
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame.x) + "x" + std::to_string(c.frame.y));
    const GameArea a = FitGameArea(c.frame);
    // Only origin and size are compared, because the rows above leave out the area's screen; that
    // member is checked at the end of the test.
    EXPECT_EQ(a.origin, c.area.origin);
    EXPECT_EQ(a.size, c.area.size);
  }
  // A frame point maps to the game's screen and back; a point on a bar is outside it.
  const GameArea landscape = FitGameArea({960, 540});
  // The mapping takes off the area's origin: 480 - 328 = 152. The scale is 1 here because the
  // screen is as large as the area.
  EXPECT_EQ(landscape.ToScreen({480, 270}), glm::vec2(152, 270));
  EXPECT_EQ(landscape.ToFrame(landscape.ToScreen({400.5f, 17})), glm::vec2(400.5f, 17));
  EXPECT_TRUE(landscape.Contains({480, 270}));
  // The area covers x from 328 to 632, so 100 falls on the left bar and 900 on the right one.
  EXPECT_FALSE(landscape.Contains({100, 270}));
  EXPECT_FALSE(landscape.Contains({900, 270}));

  // A fixed screen (a replay's) in the largest area of its shape, its points scaled to pixels.
  using stepfight::desktop::FitScreenArea;
  // The scale is the smaller of the two side ratios. For 540x1260 showing 1080x1920 these are 0.5
  // and about 0.66, so 0.5 gives 540x960, and (1260 - 960) / 2 = 150 is left above and below.
  const Case fixed[] = {
      {{540, 960}, {{0, 0}, {540, 960}, {1080, 1920}}},    // a headless session's screen, at half size
      {{960, 540}, {{328, 0}, {304, 540}, {1080, 1920}}},  // in a landscape window: bars
      {{540, 1260}, {{0, 150}, {540, 960}, {1080, 1920}}}, // a taller window: bars above and below
      {{960, 540}, {{328, 0}, {304, 540}, {304, 540}}},     // a window session's own area: as it was
  };
  for (const Case& c : fixed) {
    SCOPED_TRACE(std::to_string(c.area.screen.x) + "x" + std::to_string(c.area.screen.y) + " in " +
                 std::to_string(c.frame.x) + "x" + std::to_string(c.frame.y));
    // Here the whole area is compared, its screen included, so the area must report the requested
    // screen and not its own size in pixels.
    EXPECT_EQ(FitScreenArea(c.frame, c.area.screen), c.area);
  }
  const GameArea half = FitScreenArea({540, 960}, {1080, 1920});
  // At half size each frame pixel is two screen points, so (270, 480) doubles to (540, 960). The
  // next check also fixes the direction of y: 0 stays 0, where a flipped axis would give 960.
  EXPECT_EQ(half.ToScreen({270, 480}), glm::vec2(540, 960));
  EXPECT_EQ(half.ToFrame({1080, 0}), glm::vec2(540, 0));
  EXPECT_EQ(FitGameArea({960, 540}).screen, glm::ivec2(304, 540)) << "a window's screen is its area";
}

TEST(DesktopParts, SettingsFileReadsBindingsMotionAndThemeAndNamesWhatItCannotTake) {
  using stepfight::desktop::Action;
  using stepfight::desktop::DesktopSettings;
  std::string error;
  // The file name passed beside the text serves the error messages; parsing itself reads only the
  // string. Key names and button names go through separate lists, "keys" and "controller".
  auto s = DesktopSettings::Parse(R"({"keys": {"jump": ["Up", "W"]}, "controller": {"pause": ["back"]},
                                      "reducedMotion": true, "theme": "colour-safe"})",
                                  "s.json", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->bindings.ForKey(SDLK_UP), Action::Jump);
  EXPECT_EQ(s->bindings.ForKey(SDLK_w), Action::Jump);
  EXPECT_EQ(s->bindings.ForKey(SDLK_LEFT), std::nullopt) << "a listed action takes only its listed keys";
  EXPECT_EQ(s->bindings.ForKey(SDLK_RIGHT), Action::Fight) << "the others keep their defaults";
  EXPECT_EQ(s->bindings.ForButton(SDL_CONTROLLER_BUTTON_BACK), Action::Pause);
  // Pause lists only Back, so Start must lead to no action, while Confirm, which the file does not
  // mention, stays on A.
  EXPECT_EQ(s->bindings.ForButton(SDL_CONTROLLER_BUTTON_START), std::nullopt);
  EXPECT_EQ(s->bindings.ForButton(SDL_CONTROLLER_BUTTON_A), Action::Confirm);
  EXPECT_TRUE(s->reducedMotion);
  EXPECT_EQ(s->theme, "colour-safe");

  struct Bad {
    const char* text;
    const char* error;
  };
  // Each message gives the file, then the path down to the faulty entry, then the reason, so a
  // change to the wording or nesting must be made here too. One key listed for two actions is an
  // error and not a case of the last one winning. A button needs a controller name, so the letter
  // "z" is refused there. A theme must be a plain name, since it is looked up as a folder under
  // Themes/.
  const Bad bad[] = {
      {"{", "s.json: not valid JSON"},
      {"[]", "s.json: expected an object"},
      {R"({"keyz": {}})", "s.json: unknown setting \"keyz\""},
      {R"({"keys": {"dance": ["X"]}})", "s.json: \"keys\": unknown action \"dance\""},
      {R"({"keys": {"jump": ["Lefty"]}})", "s.json: \"keys\": \"jump\": unknown name \"Lefty\""},
      {R"({"keys": {"jump": "Left"}})", "s.json: \"keys\": \"jump\": expected a list of names"},
      {R"({"keys": {"jump": ["X"], "fight": ["X"]}})", "s.json: \"keys\": \"X\" is listed for both jump and fight"},
      {R"({"controller": {"confirm": ["z"]}})", "s.json: \"controller\": \"confirm\": unknown name \"z\""},
      {R"({"reducedMotion": 1})", "s.json: \"reducedMotion\": expected true or false"},
      {R"({"theme": "../../etc"})", "s.json: \"theme\": \"../../etc\" is not a theme name"},
  };
  for (const Bad& b : bad) {
    // Cleared for each row, so a message left by the row before cannot pass for this row's.
    error.clear();
    EXPECT_FALSE(DesktopSettings::Parse(b.text, "s.json", &error)) << b.text;
    EXPECT_EQ(error, b.error);
  }
  // No file: the defaults; the file sits beside the preference store.
  sftest::TempDir dir;
  const auto file = DesktopSettings::FileBeside(dir.Path() / "prefs.db");
  EXPECT_EQ(file, dir.Path() / "settings.json");
  // A missing file is a normal start and not an error: Load must return a value that holds the
  // defaults.
  auto none = DesktopSettings::Load(file, &error);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->bindings.ForKey(SDLK_LEFT), Action::Jump);
  EXPECT_FALSE(none->reducedMotion);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Load opens it.
  std::ofstream(file) << R"({"theme": "default"})";
  auto plain = DesktopSettings::Load(file, &error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->theme, "");
}

// WCAG's contrast ratio of two colours: it compares lightness only, so a pair that passes
// is told apart without telling red from green.
float Contrast(glm::vec4 a, glm::vec4 b) {
  // The channels are turned from sRGB to linear light before they are weighted, because the
  // weights hold only for linear values. They add up to 1, so white has luminance 1 and black 0.
  // Alpha is ignored.
  auto luminance = [](glm::vec4 c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
  };
  const float la = luminance(a), lb = luminance(b);
  // Taking the larger over the smaller makes the order of the arguments irrelevant, and the result
  // is at least 1. The 0.05 keeps black from dividing by zero: white against black is 1.05 / 0.05
  // = 21.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST(DesktopParts, TheColourSafeThemeSetTellsEnemyCubeAndGapApartByLightness) {
  // A copy of the asset roots from before the theme set is applied. The roots are shared by the
  // whole process, so the end of the test has to put them back.
  const std::vector<std::filesystem::path> roots = engine::Resources::Roots();
  std::string error;
  ASSERT_TRUE(stepfight::desktop::ApplyThemeSet("colour-safe", &error)) << error;
  EXPECT_GT(engine::Resources::Roots().size(), roots.size());
  const LocalModels::Model::Mat_ItemModel themes;
  ASSERT_EQ(themes.GetAllElements().size(), 10u);
  // A material that fails to load is reported by name and counts as transparent black, so the
  // remaining pairs of the row are still checked without following a null pointer.
  auto colour = [](const std::string& material) {
    auto m = engine::Resources::Load<engine::Material>("Materials/" + material);
    EXPECT_NE(m, nullptr) << material;
    return m ? m->Color() : glm::vec4(0.f);
  };
  for (const auto& row : themes.GetAllElements()) {
    SCOPED_TRACE("theme " + std::to_string(row->ID()));
    const glm::vec4 gap = DataMgr::ConvertHexToRGB(row->camera());
    const glm::vec4 cube = colour(row->cube()), enemy = colour(row->enemy()), figure = colour(row->role());
    const glm::vec4 lastCube = colour(row->lastcube()), lastEnemy = colour(row->lastenemy());
    // All three pairs of cube, enemy and gap need their own check, since two good contrasts do not
    // imply the third. With luminances of 0.8 for the gap, 0.2 for the cube and 0.8 for the enemy,
    // both neighbours reach 0.85 / 0.25 = 3.4, yet enemy and gap stand at 1.
    EXPECT_GE(Contrast(cube, gap), 3.f) << "cube and gap";
    EXPECT_GE(Contrast(enemy, cube), 3.f) << "enemy and its cube";
    EXPECT_GE(Contrast(enemy, gap), 3.f) << "enemy and the gap behind it";
    EXPECT_GE(Contrast(lastCube, gap), 3.f) << "last cube and gap";
    EXPECT_GE(Contrast(lastEnemy, lastCube), 3.f) << "last enemy and its cube";
    EXPECT_GE(Contrast(lastEnemy, gap), 3.f) << "last enemy and the gap";
    EXPECT_GE(Contrast(figure, gap), 3.f) << "the figure against the gap";
    // The HUD's dark text keeps reading on the pale background.
    EXPECT_GE(Contrast(glm::vec4(0.15f, 0.2f, 0.3f, 1.f), gap), 7.f) << "dark text on the background";
  }
  {
    // Before the first theme applies: the game's own blue background and the base materials.
    SCOPED_TRACE("no theme yet");
    const glm::vec4 gap = DataMgr::ConvertHexToRGB("697CFF");
    const glm::vec4 cube = colour("cube_base"), enemy = colour("enemy_base"), figure = colour("role_base");
    EXPECT_GE(Contrast(cube, gap), 3.f);
    EXPECT_GE(Contrast(enemy, cube), 3.f);
    EXPECT_GE(Contrast(enemy, gap), 3.f);
    EXPECT_GE(Contrast(colour("c_0"), colour("m_0")), 3.f);
    EXPECT_GE(Contrast(colour("c_0"), gap), 3.f);
    EXPECT_GE(Contrast(figure, gap), 3.f);
  }
  EXPECT_FALSE(stepfight::desktop::ApplyThemeSet("no-such-set", &error));
  EXPECT_EQ(error, "theme set \"no-such-set\": not found under Themes/ in the asset roots");
  // Without this, tests that run later in the same process would look up their assets through the
  // colour-safe roots as well.
  engine::Resources::SetRoots(roots);
}

TEST(DesktopParts, MipmapLevelsAverageTwoByTwoBlocksDownToOnePixel) {
  using stepfight::desktop::HalfSize;
  struct Case {
    const char* what;
    int width, height;
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint8_t> half;
  };
  // Spreads each grey value over red, green and blue with alpha 255, so the expected results also
  // require that averaging leaves opaque pixels opaque.
  auto px = [](std::initializer_list<int> grey) {
    std::vector<std::uint8_t> v;
    for (int g : grey) v.insert(v.end(), {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g), 255});
    return v;
  };
  // In the 4x2 row the left block is all 0 and the right one gives (200 + 200 + 200 + 100) / 4 =
  // 175. A width of 3 halves to 1, and its pixel is (10 + 20 + 10 + 20) / 4 = 15. A side of 1
  // stays 1, so the 1x4 column averages pairs: (0 + 40) / 2 = 20 and (80 + 120) / 2 = 100.
  const Case cases[] = {
      {"2x2 to its mean", 2, 2, px({0, 100, 200, 100}), px({100})},
      {"4x2 to two", 4, 2, px({0, 0, 200, 200, 0, 0, 200, 100}), px({0, 175})},
      {"odd side repeats its last column", 3, 2, px({10, 20, 90, 10, 20, 90}), px({15})},
      {"a column halves its length only", 1, 4, px({0, 40, 80, 120}), px({20, 100})},
      {"1x1 stays", 1, 1, px({7}), px({7})},
  };
  for (const Case& c : cases) EXPECT_EQ(HalfSize(c.rgba, c.width, c.height), c.half) << c.what;
}

TEST(DesktopParts, RadialFillCuts) {
  struct Probe {
    // A position as a fraction of the image, from (0, 0) at the bottom left to (1, 1) at the top
    // right, with y upwards.
    glm::vec2 at;
    bool inside;
  };
  struct Case {
    const char* what;
    FM method;
    int origin;
    bool clockwise;
    float amount;
    std::vector<Probe> probes;
  };
  // The meaning of origin depends on the method: 2 is the top for a full circle but the top-right
  // corner for a quarter. The pivot moves too: the centre for 360, the middle of the edge for 180,
  // the corner for 90. For example, half of a clockwise 180 on the bottom edge sweeps 90 degrees
  // from the left, so x = 0.2 is filled and x = 0.8 is not.
  const Case cases[] = {
      {"360 from the top, clockwise, a quarter", FM::Radial360, 2, true, 0.25f,
       {{{0.8f, 0.8f}, true}, {{0.2f, 0.8f}, false}, {{0.8f, 0.2f}, false}}},
      {"360 from the left, anticlockwise, a half", FM::Radial360, 3, false, 0.5f,
       {{{0.2f, 0.2f}, true}, {{0.8f, 0.2f}, true}, {{0.5f, 0.9f}, false}}},
      {"180 on the bottom edge, clockwise, a half", FM::Radial180, 0, true, 0.5f,
       {{{0.2f, 0.3f}, true}, {{0.8f, 0.3f}, false}}},
      {"180 on the bottom edge, anticlockwise, a half", FM::Radial180, 0, false, 0.5f,
       {{{0.8f, 0.3f}, true}, {{0.2f, 0.3f}, false}}},
      {"90 from the bottom-left, clockwise, a half", FM::Radial90, 0, true, 0.5f,
       {{{0.3f, 0.8f}, true}, {{0.8f, 0.3f}, false}}},
      {"90 from the top-right, anticlockwise, a half", FM::Radial90, 2, false, 0.5f,
       {{{0.2f, 0.7f}, true}, {{0.7f, 0.2f}, false}}},  // from the top edge's direction towards the right edge's
      {"nothing at 0", FM::Radial360, 0, true, 0.f, {{{0.5f, 0.1f}, false}, {{0.9f, 0.9f}, false}}},
      {"everything at 1", FM::Radial360, 1, false, 1.f, {{{0.1f, 0.1f}, true}, {{0.9f, 0.5f}, true}, {{0.5f, 0.9f}, true}}},
      {"horizontal fills are no radial cut", FM::Horizontal, 0, true, 0.1f, {{{0.9f, 0.9f}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cut is packed into four floats that only InsideRadialCut interprets here, so the packing
    // may change as long as both functions change together.
    const glm::vec4 cut = RadialCut(static_cast<int>(c.method), c.origin, c.clockwise, c.amount);
    for (const Probe& p : c.probes) EXPECT_EQ(InsideRadialCut(cut, p.at), p.inside) << p.at.x << ", " << p.at.y;
  }
}

TEST(DesktopParts, Utf8ForLabels) {
  struct Case {
    std::string text;
    std::u32string expected;
  };
  // A byte that cannot be part of a whole character becomes one U+FFFD, and decoding goes on at
  // the very next byte. So the two bytes of a cut-off sequence give two marks, and the "(" after a
  // lone lead byte is kept. For a valid one, E2 82 AC joins the bits 2, 02 and 2C into 20AC. When
  // adding rows, note that a C++ hex escape also swallows any hex digits that follow it.
  const Case cases[] = {
      {"Level 1", U"Level 1"},
      {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x99\x82", U"\U0001F642"},
      {"a\xFFz", U"a\uFFFDz"},                // not a lead byte
      {"\xE2\x82", U"\uFFFD\uFFFD"},          // cut short
      {"\xC3(", U"\uFFFD("},                  // bad continuation
  };
  for (const Case& c : cases) EXPECT_EQ(stepfight::desktop::DecodeUtf8(c.text), c.expected) << c.text;
}

TEST(DesktopParts, PrimitiveMeshesHaveTheirSizesAndSoundTriangles) {
  using engine::render::MeshKind;
  struct Case {
    MeshKind kind;
    glm::vec3 min, max;
  };
  // The capsule and cylinder are 2 high and the plane is 10 by 10, while the other shapes span 1.
  // Node scales multiply these sizes, so changing one would resize whatever is drawn with that
  // mesh.
  const Case cases[] = {
      {MeshKind::Cube, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {MeshKind::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {MeshKind::Capsule, {-0.5f, -1.f, -0.5f}, {0.5f, 1.f, 0.5f}},
      {MeshKind::Cylinder, {-0.5f, -1.f, -0.5f}, {0.5f, 1.f, 0.5f}},
      {MeshKind::Quad, {-0.5f, -0.5f, 0.f}, {0.5f, 0.5f, 0.f}},
      {MeshKind::Plane, {-5.f, 0.f, -5.f}, {5.f, 0.f, 5.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::render::MeshKindName(c.kind));
    const stepfight::desktop::MeshData m = stepfight::desktop::BuildMesh(c.kind);
    ASSERT_FALSE(m.indices.empty());
    EXPECT_EQ(m.indices.size() % 3, 0u);
    // The bounds start inside out, so the first vertex replaces both.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-4f);
    }
    for (int axis = 0; axis < 3; ++axis) {
      // Equality, not mere containment, is asked for: a rounded shape needs vertices that reach
      // its extreme on each axis to within 0.001, which a coarse or rotated division of the circle
      // can miss.
      EXPECT_NEAR(lo[axis], c.min[axis], 1e-3f);
      EXPECT_NEAR(hi[axis], c.max[axis], 1e-3f);
    }
    // An index past the end would make the draw read outside the vertex data. ASSERT stops at the
    // first one instead of reporting each.
    for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  }
}

}  // namespace

namespace {

TEST(DesktopParts, FiguresArePosedFromTheirAnimatorState) {
  using stepfight::desktop::Limb;
  struct Name {
    const char* name;
    Limb limb;
  };
  // "ArmRL" must count as a left arm, so matching the four plain names exactly is not enough:
  // there the last letter decides the side. Names that are no limb, the empty one included, give
  // None.
  for (Name n : {Name{"ArmL", Limb::ArmL}, Name{"ArmR", Limb::ArmR}, Name{"LegL", Limb::LegL}, Name{"LegR", Limb::LegR},
                 Name{"Torso", Limb::None}, Name{"Head", Limb::None}, Name{"ArmRL", Limb::ArmL}, Name{"", Limb::None}}) {
    EXPECT_EQ(stepfight::desktop::LimbOf(n.name), n.limb) << n.name;
  }
  // A figure standing at the origin, its right arm hanging from a shoulder at y = 1.3.
  engine::Scene scene;
  engine::Node& body = scene.CreateNode("Body");
  engine::Node& limb = scene.CreateNode("ArmR", &body);
  limb.SetLocalPosition({0.3f, 1.f, 0.f});
  limb.SetLocalScale({0.1f, 0.3f, 0.1f});
  // The point (0, -1, 0) is the lower end of a limb mesh that spans -1 to 1 in y. With the limb at
  // y = 1 and scaled by 0.3, it rests at 1 - 0.3 = 0.7 and the shoulder at 1.3, so the arm is 0.6
  // long.
  auto hand = [&](const stepfight::desktop::PoseAngles& p) {
    return glm::vec3(stepfight::desktop::PosedMatrix(limb, body, p) * glm::vec4(0, -1, 0, 1));
  };
  struct Case {
    const char* state;
    float time, length;
    glm::vec3 hand;  // where the arm's lower end is drawn
  };
  // Halfway through Atk1 the arm is level, its end at y = 1.3 and z = 0.6. Leaning the body 8
  // degrees about the origin turns that point to about y = 1.204 and z = 0.775. The Jump row
  // leaves its position empty because it is checked by bounds only.
  const Case cases[] = {
      {"Idle", 0.f, 1.f, {0.3f, 0.7f, 0.f}},          // hangs down
      // Punches forward at the height of the shoulder, leaning 8 degrees into it.
      {"Atk1", 0.175f, 0.35f,
       {0.3f, 1.3f * std::cos(glm::radians(8.f)) - 0.6f * std::sin(glm::radians(8.f)),
        1.3f * std::sin(glm::radians(8.f)) + 0.6f * std::cos(glm::radians(8.f))}},
      {"Atk1", 0.35f, 0.35f, {0.3f, 0.7f, 0.f}},      // and back by the end
      {"Jump", 0.225f, 0.45f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.time));
    const glm::vec3 h = hand(stepfight::desktop::PoseFor(c.state, c.time, c.length));
    if (std::string(c.state) == "Jump") {
      // 0.7 is the hand's resting height, so it must rise by more than 0.5 from the body's lift
      // and the arm's swing together.
      EXPECT_GT(h.y, 0.7f + 0.5f) << "lifted";
      EXPECT_LT(h.z, 0.f) << "arms swung back";
      continue;
    }
    EXPECT_NEAR(h.x, c.hand.x, 1e-3f);
    EXPECT_NEAR(h.y, c.hand.y, 1e-3f);
    EXPECT_NEAR(h.z, c.hand.z, 1e-3f);
  }
  // Falling over at death: the figure's top ends near the ground.
  const glm::vec3 shoulder =
      glm::vec3(stepfight::desktop::PosedMatrix(limb, body, stepfight::desktop::PoseFor("Die", 1.2f, 1.2f)) * glm::vec4(0, 1, 0, 1));
  // The arm's upper end stands at 1.3 before the fall. The time equals the clip's length, so this
  // also requires that the figure stays down at the end of Die, unlike Atk1, which returns to
  // rest.
  EXPECT_LT(shoulder.y, 0.3f);
}

}  // namespace
