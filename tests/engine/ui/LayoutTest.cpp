/*
 * Checks how anchors, pivot, anchored position and size become screen rectangles, and how the
 * canvas scale follows from the screen size. Nodes are built through the fixture's Add in canvas
 * units and read back through Rt, where ScreenRect is in pixels; the two differ once the scale is
 * not 1. Pixel y grows upwards from the bottom left corner. The screen size is shared static
 * state, so a test that needs another one sets it before reading a rectangle.
 */
#include <cmath>

#include "UiFixture.h"

using namespace engine;
using namespace engine::ui;
using uitest::RectSpec;

namespace {

struct LayoutCase {
  const char* name;
  int screenWidth;
  RectSpec rect;
  Rect expected;  // screen pixels
};

// Offsets and sizes are multiplied by this, while anchor points are fractions of the real screen,
// so the 540.5 below carries no kS.
constexpr float kS = 1081.f / 1080.f;  // scale factor at 1081 wide, matching width

// Where anchors are apart, sizeDelta is added to the span between them: the inset bar is 1080 - 40
// = 1040 wide. The pivot is the point that lands on anchor plus position: off centre it is at
// (640, 960), so the left edge is 640 - 0.25 * 200 = 590 and the lower edge 960 - 0.75 * 100 =
// 885.
const LayoutCase kLayoutCases[] = {
    {"centred", 1080, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {200.f, 100.f}}, {{440, 910}, {640, 1010}}},
    {"stretched", 1080, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {{0, 0}, {1080, 1920}}},
    {"top right corner", 1080, {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}}, {{970, 1850}, {1070, 1900}}},
    {"bottom bar inset", 1080, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-40, 100}}, {{20, 30}, {1060, 130}}},
    {"pivot off centre", 1080, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {100, 0}, {200, 100}}, {{590, 885}, {790, 985}}},
    {"centred, odd width", 1081, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
     {{540.5f - 100 * kS, 960 - 50 * kS}, {540.5f + 100 * kS, 960 + 50 * kS}}},
    {"stretched, odd width", 1081, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {{0, 0}, {1081, 1920}}},
    {"top right, odd width", 1081, {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}},
     {{1081 - 110 * kS, 1920 - 70 * kS}, {1081 - 10 * kS, 1920 - 20 * kS}}},
};

class LayoutTest : public uitest::UiTest, public ::testing::WithParamInterface<LayoutCase> {};

void ExpectRectNear(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.min.x, expected.min.x, 1e-3f);
  EXPECT_NEAR(actual.min.y, expected.min.y, 1e-3f);
  EXPECT_NEAR(actual.max.x, expected.max.x, 1e-3f);
  EXPECT_NEAR(actual.max.y, expected.max.y, 1e-3f);
}

}  // namespace

TEST_P(LayoutTest, ScreenRectFollowsAnchorsPivotAndOffsets) {
  const LayoutCase& c = GetParam();
  Screen::SetSize(c.screenWidth, 1920);
  Node& n = Add("n", nullptr, c.rect);
  ExpectRectNear(Rt(n).ScreenRect(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) {
                           // GoogleTest takes letters, digits and underscores here and needs
                           // distinct names, so rows that differ just in punctuation would clash.
                           std::string s = info.param.name;
                           for (char& ch : s) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

TEST_F(UiTest, ChildLaysOutInsideItsScaledParent) {
  Node& panel = Add("panel", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {400, 400}});
  Node& inset = Add("inset", &panel, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  Rt(inset).SetOffsetMin({10, 10});
  Rt(inset).SetOffsetMax({-10, -20});
  EXPECT_EQ(Rt(inset).ScreenRect(), (Rect{{450, 770}, {830, 1140}}));
  EXPECT_EQ(Rt(inset).Size(), glm::vec2(380, 370));

  // Scaling the parent scales the child about the parent's pivot (the press animation).
  panel.SetLocalScale(glm::vec3(0.5f));
  // The pivot stays at (640, 960) and distances from it halve: the left edge goes from 190 to 95
  // pixels away, the top from 180 to 90.
  EXPECT_EQ(Rt(inset).ScreenRect(), (Rect{{545, 865}, {735, 1050}}));
}

TEST_F(UiTest, OffsetsMoveOneCornerAndKeepTheOther) {
  // The uneven pivot matters: moving one corner changes the size, so the anchored position must
  // shift by the pivot's share or the other corner would drift.
  Node& n = Add("n", nullptr, {{0.2f, 0.1f}, {0.6f, 0.3f}, {0.3f, 0.8f}, {5, -7}, {40, 60}});
  RectTransform& rt = Rt(n);
  const glm::vec2 max = rt.OffsetMax();
  rt.SetOffsetMin({-12, 30});
  auto near = [](glm::vec2 a, glm::vec2 b) { return glm::all(glm::lessThan(glm::abs(a - b), glm::vec2(1e-4f))); };
  EXPECT_TRUE(near(rt.OffsetMin(), {-12, 30}));
  EXPECT_TRUE(near(rt.OffsetMax(), max));
  rt.SetOffsetMax({0, 0});
  EXPECT_TRUE(near(rt.OffsetMin(), {-12, 30}));
  EXPECT_TRUE(near(rt.OffsetMax(), {0, 0}));
  // Corners sit at the anchor points plus the offsets.
  Rect r = rt.ScreenRect();
  EXPECT_NEAR(r.min.x, 0.2f * 1080 - 12, 1e-3f);
  EXPECT_NEAR(r.min.y, 0.1f * 1920 + 30, 1e-3f);
  EXPECT_NEAR(r.max.x, 0.6f * 1080, 1e-3f);
  EXPECT_NEAR(r.max.y, 0.3f * 1920, 1e-3f);
}

TEST_F(UiTest, AnchoredPositionIsTheLocalPosition) {
  Node& n = Add("n", nullptr, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}});
  n.SetLocalPosition({30, 40, 5});
  EXPECT_EQ(Rt(n).AnchoredPosition(), glm::vec2(30, 40));
  EXPECT_EQ(Rt(n).ScreenRect().min, glm::vec2(30, 40));
  Rt(n).SetAnchoredPosition({1, 2});
  EXPECT_EQ(n.LocalPosition(), glm::vec3(1, 2, 5));
}

TEST_F(UiTest, AnchoredPositionForScreenPointPutsThePivotThere) {
  // Doubled about its pivot at (980, 50), the parent covers (380, 50) to (980, 650), which puts
  // the child's anchor at (680, 350). Reaching (700, 400) takes (20, 50) pixels, or (10, 25)
  // parent units.
  Node& parent = Add("p", nullptr, {{1, 0}, {1, 0}, {1, 0}, {-100, 50}, {300, 300}});
  Node& n = Add("n", &parent, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 20}});
  parent.SetLocalScale(glm::vec3(2.f));
  Rt(n).SetAnchoredPosition(Rt(n).AnchoredPositionForScreenPoint({700, 400}));
  EXPECT_NEAR(Rt(n).ScreenRect().Center().x, 700, 1e-3f);
  EXPECT_NEAR(Rt(n).ScreenRect().Center().y, 400, 1e-3f);
  // A sibling with other anchors is moved onto the same point (an item flying to a target).
  Node& other = Add("o", &parent, {{0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {20, 20}});
  // From this anchor at (380, 650) the point is (160, -125) units away, so copying the sibling's
  // anchored position would miss.
  Rt(other).SetAnchoredPosition(Rt(other).AnchoredPositionForScreenPoint(Rt(n).PivotScreenPoint()));
  EXPECT_NEAR(Rt(other).PivotScreenPoint().x, 700, 1e-3f);
  EXPECT_NEAR(Rt(other).PivotScreenPoint().y, 400, 1e-3f);
}

struct ScalerCase {
  glm::vec2 screen;
  float match;
  float expected;
};

TEST(CanvasScalerTest, BlendsWidthAndHeightRatiosInLogSpace) {
  // Ratios 2 and 1 at match 0.5 give 2^0.5, about 1.414, where a plain average would give 1.5.
  // Without the clamp, match 2 would give 2^2 = 4 in the last row.
  const ScalerCase cases[] = {
      {{1080, 1920}, 0.f, 1.f},        {{1081, 1920}, 0.f, 1081.f / 1080.f},
      {{540, 960}, 0.5f, 0.5f},        {{2160, 1920}, 1.f, 1.f},
      {{2160, 1920}, 0.f, 2.f},        {{2160, 1920}, 0.5f, std::sqrt(2.f)},
      {{1080, 3840}, 2.f, 2.f},  // match above 1 is taken as 1
  };
  CanvasScaler scaler;
  for (const ScalerCase& c : cases) {
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(scaler.ScaleFactorFor(c.screen), c.expected, 1e-5f) << c.screen.x << "x" << c.screen.y << " m=" << c.match;
  }
  scaler.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  scaler.scaleFactor = 3.f;
  EXPECT_EQ(scaler.ScaleFactorFor({100, 100}), 3.f);
}

TEST_F(UiTest, CanvasCoversTheScreenInReferenceUnitsAtAnyRatio) {
  Screen::SetSize(1080, 2400);  // taller than the reference: the width still maps 1:1
  Node& full = Add("full", nullptr, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  EXPECT_EQ(Rt(full).Size(), glm::vec2(1080, 2400));
  scaler->SetMatchWidthOrHeight(1.f);  // follow the height: 2400 px are 1920 units
  EXPECT_NEAR(canvas->ScaleFactor(), 1.25f, 1e-5f);
  EXPECT_NEAR(Rt(full).Size().x, 864.f, 1e-3f);
  EXPECT_NEAR(Rt(full).Size().y, 1920.f, 1e-3f);
  EXPECT_EQ(Rt(full).ScreenRect(), (Rect{{0, 0}, {1080, 2400}}));
  // The scale comes from the node's scaler; a canvas without one maps units to pixels 1:1.
  DestroyImmediate(*scaler);
  EXPECT_EQ(canvas->ScaleFactor(), 1.f);
}
