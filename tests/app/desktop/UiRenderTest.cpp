// The UI renderer in a real window: images (tint, sprite, fills), group alpha, draw order and
// labels, over the scene, at the positions the canvas scaler lays out.
#include <stb_image_write.h>

#include "WindowFixture.h"
#include "engine/ui/CanvasGroup.h"
#include "tests/support/TempDir.h"

using engine::ui::Image;
using engine::ui::Label;

namespace desktoptest {
namespace {

// Each test lays out a few UI nodes on one canvas, renders a frame in a real window and compares
// chosen pixels with colours worked out by hand. Positions are given in canvas units and Px turns
// them into screen pixels at half scale around the centre (270, 480). Grab reads the last rendered
// frame, so every change to a node needs a Frame1 before it is probed. Small tolerances absorb
// rounding in the blending.
class UiRenderTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The test's own temporary folder becomes the only resource root, so a picture must be written
    // there before a test can load it.
    engine::Resources::SetRoots({assets.Path()});
    // The canvas lives in the app's scene, so the base SetUp has to come first. The pointer is not
    // owning and is dead once TearDown resets the app.
    canvas = &AddCanvas();
  }
  void TearDown() override {
    WindowTest::TearDown();
  }
  // Canvas units (from the centre of the 1080×1920 reference) to screen pixels of the window.
  static glm::vec2 Px(glm::vec2 canvasPoint) { return glm::vec2(270.f, 480.f) + canvasPoint * 0.5f; }
  Image& AddImage(engine::Node& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, glm::vec4 colour) {
    auto& img = AddRect(parent, name, pos, size).AddComponent<Image>();
    img.color = colour;
    return img;
  }

  sftest::TempDir assets;
  engine::Node* canvas = nullptr;
};

TEST_F(UiRenderTest, ImagesDrawTheirTintWhereTheLayoutPutsThemOverTheScene) {
  AddCamera({0, 0, 1, 1});
  // The centre lands on pixel (270 - 100, 480 + 150) = (170, 630). The box reaches 100 units
  // sideways and 50 up and down, so the probes at 90 and 40 are inside while those at 110 and 60
  // are outside. Green 0.5 becomes 127.5, rounded to 128.
  AddImage(*canvas, "Box", {-200, 300}, {200, 100}, {1, 0.5f, 0, 1});
  Frame1();
  const Frame f = Grab();
  EXPECT_TRUE(Near(f.At(Px({-200, 300})), {255, 128, 0}, 1)) << f.At(Px({-200, 300}));
  EXPECT_TRUE(Near(f.At(Px({-200 + 90, 300 + 40})), {255, 128, 0}, 1));
  EXPECT_TRUE(Near(f.At(Px({-200 + 110, 300})), {0, 0, 255}, 1)) << "outside the box: the camera's background";
  EXPECT_TRUE(Near(f.At(Px({-200, 300 - 60})), {0, 0, 255}, 1));
}

TEST_F(UiRenderTest, GroupAlphaTintAlphaAndHierarchyOrder) {
  engine::Node& group = AddRect(*canvas, "Group", {0, 0}, {600, 600});
  auto& g = group.AddComponent<engine::ui::CanvasGroup>();
  AddImage(group, "Back", {0, 0}, {600, 600}, {1, 1, 1, 1});
  AddImage(*Scene().Find("Canvas/Group/Back"), "Child", {0, 0}, {200, 200}, {1, 0, 0, 1});  // over its parent
  AddImage(group, "Later", {250, 0}, {100, 100}, {0, 1, 0, 1});                            // over the earlier sibling
  // A sibling of the group, so the group's alpha must not touch it: 0.25 of white over black is
  // 63.75, read as 64 in all three passes.
  AddImage(*canvas, "Faint", {0, 600}, {200, 200}, {1, 1, 1, 0.25f});
  struct Case {
    float alpha;
  };
  for (Case c : {Case{1.f}, Case{0.5f}, Case{0.f}}) {
    SCOPED_TRACE(c.alpha);
    g.SetAlpha(c.alpha);
    Frame1();
    const Frame f = Grab();
    // Each element is faded by the group and blended over what is under it.
    const float a = c.alpha;
    const int back = static_cast<int>(std::lround(255 * a));
    // Red at alpha a over white already faded to a gives a + (1 - a) * a in its own channel and (1
    // - a) * a in the others. At 0.5 that is 191 and 64. Fading the group as one flat picture
    // would give 128 and 0 instead.
    const int over = static_cast<int>(std::lround(255 * (a + (1 - a) * a)));
    const int under = static_cast<int>(std::lround(255 * (1 - a) * a));
    EXPECT_TRUE(Near(f.At(Px({-200, 0})), {back, back, back}, 2)) << f.At(Px({-200, 0}));
    EXPECT_TRUE(Near(f.At(Px({0, 0})), {over, under, under}, 2)) << f.At(Px({0, 0}));
    EXPECT_TRUE(Near(f.At(Px({250, 0})), {under, over, under}, 2)) << f.At(Px({250, 0}));
    EXPECT_TRUE(Near(f.At(Px({0, 600})), {64, 64, 64}, 2)) << "outside the group";
  }
}

TEST_F(UiRenderTest, FillAmountsCutImagesHorizontallyVerticallyAndRadially) {
  struct Probe {
    // Multiplied by the image's 400 units before Px, so (0.3, 0.3) is canvas point (120, 120) and
    // pixel (330, 540).
    glm::vec2 at;  // fraction of the image from its centre, -0.5 .. 0.5
    bool filled;
  };
  struct Case {
    const char* what;
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    std::vector<Probe> probes;
  };
  // Origins as the cases use them: horizontal 0 is left and 1 right, vertical 0 is bottom,
  // Radial360 0 is bottom and 2 top. A quarter from the right covers x from 0.25 to 0.5, so 0.4 is
  // filled and 0.1 is not. Three quarters anticlockwise from the bottom sweep right, top and left,
  // leaving only the lower left corner empty.
  const Case cases[] = {
      {"left half", Image::FillMethod::Horizontal, 0, true, 0.5f, {{{-0.3f, 0}, true}, {{0.3f, 0}, false}}},
      {"right quarter", Image::FillMethod::Horizontal, 1, true, 0.25f, {{{0.4f, 0}, true}, {{0.1f, 0}, false}}},
      {"bottom quarter", Image::FillMethod::Vertical, 0, true, 0.25f, {{{0, -0.4f}, true}, {{0, -0.1f}, false}}},
      {"clockwise quarter from the top", Image::FillMethod::Radial360, 2, true, 0.25f,
       {{{0.3f, 0.3f}, true}, {{-0.3f, 0.3f}, false}, {{0.3f, -0.3f}, false}}},
      {"anticlockwise three quarters from the bottom", Image::FillMethod::Radial360, 0, false, 0.75f,
       {{{0.3f, -0.3f}, true}, {{0.3f, 0.3f}, true}, {{-0.3f, 0.3f}, true}, {{-0.3f, -0.3f}, false}}},
      {"empty", Image::FillMethod::Radial360, 0, true, 0.f, {{{0.3f, 0.3f}, false}, {{-0.3f, -0.3f}, false}}},
      {"full", Image::FillMethod::Radial90, 0, true, 1.f, {{{0.4f, 0.4f}, true}, {{-0.4f, -0.4f}, true}}},
  };
  auto& img = AddImage(*canvas, "Fill", {0, 0}, {400, 400}, {1, 1, 0, 1});
  img.type = Image::Type::Filled;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One image serves all cases, so each sets all four fill values and nothing carries over from
    // the case before.
    img.fillMethod = c.method;
    img.fillOrigin = c.origin;
    img.fillClockwise = c.clockwise;
    img.SetFillAmount(c.amount);
    Frame1();
    const Frame f = Grab();
    for (const Probe& p : c.probes) {
      const Rgb got = f.At(Px(p.at * 400.f));
      EXPECT_TRUE(Near(got, p.filled ? Rgb{255, 255, 0} : Rgb{0, 0, 0}, 2))
          << "at (" << p.at.x << ", " << p.at.y << "): " << got;
    }
  }
}

TEST_F(UiRenderTest, SpritesDrawUprightAndTinted) {
  // 4×4 picture: top half red, bottom half blue.
  std::vector<std::uint8_t> px(4 * 4 * 4, 255);
  // Row 0 is the top of a PNG, so red must appear at positive canvas y; a picture drawn upside
  // down would swap the two probes. Alpha keeps the 255 it was filled with.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* p = &px[static_cast<std::size_t>((y * 4 + x) * 4)];
      p[0] = y < 2 ? 255 : 0;
      p[1] = 0;
      p[2] = y < 2 ? 0 : 255;
    }
  }
  std::filesystem::create_directories(assets.Path() / "Art");
  // The last argument is the row stride: 4 pixels of 4 bytes.
  ASSERT_TRUE(stbi_write_png((assets.Path() / "Art/halves.png").c_str(), 4, 4, 4, px.data(), 16));
  auto& img = AddImage(*canvas, "Pic", {0, 0}, {400, 400}, {1, 1, 1, 1});
  img.SetSprite("Art/halves");
  // Stops here if the picture did not load, before the colour probes could fail for that reason.
  ASSERT_TRUE(img.HasSprite());
  Frame1();
  EXPECT_TRUE(Near(Grab().At(Px({0, 150})), {255, 0, 0}, 2)) << Grab().At(Px({0, 150}));
  EXPECT_TRUE(Near(Grab().At(Px({0, -150})), {0, 0, 255}, 2)) << Grab().At(Px({0, -150}));
  // The tint multiplies the picture: red 255 * 0.5 gives 128, while green and blue stay 0.
  img.color = {0.5f, 1, 1, 1};
  Frame1();
  EXPECT_TRUE(Near(Grab().At(Px({0, 150})), {128, 0, 0}, 2)) << Grab().At(Px({0, 150}));
}

TEST_F(UiRenderTest, LabelsDrawTheirTextInTheirColourWithTheirAlignment) {
  auto& label = AddRect(*canvas, "Text", {0, 0}, {900, 200}).AddComponent<Label>();
  label.color = {1, 1, 1, 1};
  label.fontSize = 80;
  // Counts near-white pixels; the tolerance of 60 also takes in the brighter part of the glyphs'
  // soft edges. With none found the centre is (-1, -1), so it means something only after the count
  // is checked.
  auto inked = [&](glm::vec2* centre) {
    int n = 0;
    *centre = Grab().Centroid({255, 255, 255}, 60, &n);
    return n;
  };
  glm::vec2 centre;
  label.text = "";
  Frame1();
  EXPECT_EQ(inked(&centre), 0) << "a blank label draws nothing";
  struct Case {
    Label::Alignment alignment;
    int column;  // -1 left, 0 centre, 1 right
    int row;     // 1 upper, 0 middle, -1 lower
  };
  const Case cases[] = {
      {Label::Alignment::UpperLeft, -1, 1},
      {Label::Alignment::MiddleCenter, 0, 0},
      {Label::Alignment::LowerRight, 1, -1},
  };
  label.text = "Level 1";
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    label.alignment = c.alignment;
    Frame1();
    ASSERT_GT(inked(&centre), 100) << "the text is drawn";
    const glm::vec2 mid = Px({0, 0});
    if (c.column == 0) {
      EXPECT_NEAR(centre.x, mid.x, 15.f);
    } else {
      // Multiplying by the column lets one check serve both sides: a centre 100 pixels left of the
      // middle gives -100 * -1 = 100, which passes. The label is 450 pixels wide, so its edges are
      // 225 from the middle.
      EXPECT_GT((centre.x - mid.x) * static_cast<float>(c.column), 80.f);
    }
    if (c.row == 0) {
      EXPECT_NEAR(centre.y, mid.y, 15.f);
    } else {
      // Screen y grows upwards here, so the upper row is the positive one. The label is only 100
      // pixels high, hence the smaller margin.
      EXPECT_GT((centre.y - mid.y) * static_cast<float>(c.row), 15.f);
    }
    // Nothing is drawn outside the label's rectangle.
    EXPECT_LE(std::abs(centre.x - mid.x), 225.f);
  }
  label.color = {1, 0, 0, 1};
  Frame1();
  int red = 0;
  Grab().Centroid({255, 0, 0}, 40, &red);
  EXPECT_GT(red, 100) << "the label's colour";
}

TEST_F(UiRenderTest, CanvasesDrawInSortOrder) {
  engine::Node& top = AddCanvas("Top");
  top.GetComponent<engine::ui::Canvas>()->sortOrder = 5;
  AddImage(top, "Over", {0, 0}, {200, 200}, {0, 1, 0, 1});
  AddImage(*canvas, "Under", {0, 0}, {400, 400}, {1, 0, 0, 1});  // created later, sorted lower
  Frame1();
  EXPECT_TRUE(Near(Grab().At(Px({0, 0})), {0, 255, 0}, 1));
  // The green square ends at 100 units and the red one at 200, so this point shows that the lower
  // canvas is drawn too, and not just hidden at the centre.
  EXPECT_TRUE(Near(Grab().At(Px({150, 0})), {255, 0, 0}, 1));
}

}  // namespace
}  // namespace desktoptest
