// Every screen and state a reviewer looks at, drawn in the window and kept as
// <build>/screenshots/<name>.png, each checked as drawn: every label reads at 4.5:1 or more
// against the pixels behind it, texts, pictures and buttons keep apart except by design, and
// the UI lies over the 3D scene.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "app/desktop/DesktopSettings.h"
#include "app/desktop/TextMetrics.h"
#include "engine/tween/Tween.h"
#include "tests/support/ScreenTour.h"
#include "tests/support/TempDir.h"

namespace desktoptest {
namespace {

using sftest::ScreenTour;
using sftest::UiElement;

constexpr float kMinContrast = 4.5f;

glm::vec3 Rgb01(const Rgb& c) { return glm::vec3(c.r, c.g, c.b) / 255.f; }

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataMgr::Instance();
    engine::Prefs::DeleteAll();
    OpenWindow(540, 960);
  }
  void TearDown() override {
    tour.Reset();
    window.reset();
  }
  void OpenWindow(int width, int height) {
    tour.Reset();
    window.reset();
    stepfight::desktop::WindowOptions o;
    o.dummyAudio = true;
    o.width = width;
    o.height = height;
    std::string error;
    window = stepfight::desktop::DesktopWindow::Open(o, &error);
    ASSERT_TRUE(window) << error;
  }
  void Frame1() {
    window->PumpEvents(&tour.Host().App());
    tour.Host().Step();
    window->Present();
  }
  Frame Grab() const {
    Frame f;
    f.rgba = window->ReadScreenPixels(&f.width, &f.height);
    return f;
  }
  // The game's area of the window, in engine screen pixels.
  static glm::vec2 ScreenSize() { return engine::Screen::Size(); }
  std::vector<UiElement> Elements() {
    return sftest::VisibleElements(sftest::WindowTextMeasure(metrics), ScreenSize());
  }

  // Each label in front, against what is drawn behind it: the frame drawn without the labels
  // is the ground; the frames drawn with every label in white and in black tell which pixels
  // are glyph cores. The label's own colour over that ground must reach the minimum at (nearly)
  // all of them.
  std::vector<std::string> ContrastFaults(const std::vector<UiElement>& elements) {
    std::vector<std::pair<engine::ui::Label*, glm::vec4>> labels;
    for (const UiElement& e : elements) {
      if (e.kind != UiElement::Kind::Text) continue;
      auto* label = const_cast<engine::ui::Label*>(dynamic_cast<const engine::ui::Label*>(e.graphic));
      labels.emplace_back(label, label->Color());
    }
    auto drawWith = [&](std::function<glm::vec4(const glm::vec4&)> colour) {
      for (auto& [label, original] : labels) label->SetColor(colour(original));
      window->Render();
      return Grab();
    };
    const Frame ground = drawWith([](const glm::vec4& c) { return glm::vec4(glm::vec3(c), 0.f); });
    const Frame white = drawWith([](const glm::vec4&) { return glm::vec4(1.f); });
    const Frame black = drawWith([](const glm::vec4&) { return glm::vec4(0.f, 0.f, 0.f, 1.f); });
    for (auto& [label, original] : labels) label->SetColor(original);
    window->Render();

    std::vector<std::string> faults;
    for (const UiElement& e : elements) {
      if (e.kind != UiElement::Kind::Text) continue;
      const glm::vec4 text = e.color;
      std::vector<float> ratios;
      for (int y = static_cast<int>(e.rect.min.y) - 1; y <= static_cast<int>(e.rect.max.y) + 1; ++y) {
        for (int x = static_cast<int>(e.rect.min.x) - 1; x <= static_cast<int>(e.rect.max.x) + 1; ++x) {
          if (x < 0 || y < 0 || x >= ground.width || y >= ground.height) continue;
          const glm::vec3 g = Rgb01(ground.At(x, y));
          // Glyph coverage: how far the probe colour got over the ground.
          float cover = 0.f;
          for (const auto& [probe, frame] : {std::pair{glm::vec3(1.f), &white}, std::pair{glm::vec3(0.f), &black}}) {
            const glm::vec3 span = glm::abs(probe - g);
            const float reach = span.r + span.g + span.b;
            if (reach < 0.3f) continue;
            const glm::vec3 moved = glm::abs(Rgb01(frame->At(x, y)) - g);
            cover = std::max(cover, (moved.r + moved.g + moved.b) / reach);
          }
          if (cover < 0.8f) continue;
          const glm::vec3 drawn = glm::vec3(text) * text.a + g * (1.f - text.a);
          ratios.push_back(sftest::ContrastRatio(drawn, g));
        }
      }
      const std::string what = "\"" + static_cast<const engine::ui::Label*>(e.graphic)->Text() + "\" (" + e.path + ")";
      if (ratios.size() < 4) {
        faults.push_back(what + " is not drawn where it is laid out " + sftest::Describe(e.rect));
        continue;
      }
      std::sort(ratios.begin(), ratios.end());
      const float low = ratios[ratios.size() / 50];  // the darkest 2 % may be stray edge pixels
      if (low < kMinContrast) {
        faults.push_back(what + " reads at " + std::to_string(low) + ":1 (lowest " + std::to_string(ratios.front()) +
                         ":1) against the pixels behind it");
      }
    }
    return faults;
  }

  // The rules every screenshot keeps; the frame is kept as <name>.png.
  void Check(const std::string& name, bool keep = true) {
    SCOPED_TRACE(name);
    if (keep) window->SaveScreenshot("screenshots/" + name + ".png");
    const std::vector<UiElement> elements = Elements();
    EXPECT_GT(elements.size(), 2u) << "the screen shows something";
    for (const std::string& fault : ContrastFaults(elements)) ADD_FAILURE() << fault;
    for (const std::string& fault : sftest::LayoutFaults(elements, sftest::kDesignedOverlaps, ScreenSize()))
      ADD_FAILURE() << fault;
    for (const std::string& fault : ScreenTour::MissingTexts(name, elements)) ADD_FAILURE() << fault;
  }
  // The same in every colour theme, then back to the one the screen had.
  void CheckInEveryTheme(const std::string& name) {
    const auto themes = ScreenTour::Themes();
    ASSERT_FALSE(themes.empty());
    const auto* had = DataMgr::Instance().curMatItem;
    for (const auto* theme : themes) {
      SCOPED_TRACE("theme " + std::to_string(theme->ID()));
      tour.ApplyTheme(theme);
      Check(name, false);
    }
    tour.ApplyTheme(had);
  }
  void ExpectFigureClear(const std::string& name) {
    SCOPED_TRACE(name);
    const engine::ui::Rect figure = tour.FigureOnScreen();
    ASSERT_GT(figure.Width(), 5.f);
    for (const std::string& over : sftest::ElementsOver(Elements(), figure))
      ADD_FAILURE() << over << " lies on the figure " << sftest::Describe(figure);
    for (const std::string& over : tour.FigureCoveredWhilePlaying()) ADD_FAILURE() << over << " while playing";
  }

  sftest::TempPrefs prefs;
  stepfight::desktop::TextMetrics metrics;
  std::unique_ptr<stepfight::desktop::DesktopWindow> window;
  ScreenTour tour{ScreenTour::Hooks{
      [this](stepfight::GameHost& host) { stepfight::desktop::AttachWindow(host.App(), *window); },
      [this] { Frame1(); },
      [this](const engine::Node& n) { ClickAt(*window, stepfight::GameHost::ScreenCentre(n), [this] { Frame1(); }); },
      [this](bool quick) { window->SetDrawing(!quick); }, [this] { return Elements(); }}};
};

TEST_F(ScreenshotTest, EveryScreenIsKeptLegibleAndInItsPlaces) {
  for (const auto& walk : ScreenTour::Walks()) {
    for (const ScreenTour::Stop& stop : walk) {
      SCOPED_TRACE(stop.name);
      ASSERT_TRUE(stop.reach(tour));
      if (stop.themes) CheckInEveryTheme(stop.name);
      Check(stop.name, stop.keep);
      if (stop.figure) ExpectFigureClear(stop.name);
    }
  }
}

// The colour-blind-safe theme set: the menu and a run read in each of its themes as well.
TEST_F(ScreenshotTest, TheMenuAndARunReadInEveryThemeOfTheColourSafeSet) {
  const std::vector<std::filesystem::path> roots = engine::Resources::Roots();
  std::string error;
  ASSERT_TRUE(stepfight::desktop::ApplyThemeSet("colour-safe", &error)) << error;
  ASSERT_TRUE(tour.Boot(1));
  CheckInEveryTheme("menu (colour-safe)");
  ASSERT_TRUE(tour.EnterRun());
  ASSERT_TRUE(tour.PlayToCombo(3));
  CheckInEveryTheme("run (colour-safe)");
  tour.Reset();
  engine::Resources::SetRoots(roots);
}

// A landscape window: the portrait UI kept whole inside it, the start button included.
TEST_F(ScreenshotTest, TheMenuInALandscapeWindow) {
  OpenWindow(960, 540);
  ASSERT_TRUE(tour.Boot(1));
  Check("landscape");
  const engine::ui::Rect start = engine::ui::FrameOf(tour.Host().Menu()->btnStart->GetNode()).ScreenRect();
  const glm::vec2 a = window->ToWindow(start.min), b = window->ToWindow(start.max);
  const glm::vec2 size = window->WindowSize();
  const engine::ui::Rect shown{glm::min(a, b), glm::max(a, b)};
  EXPECT_TRUE(shown.min.x >= 0.f && shown.min.y >= 0.f && shown.max.x <= size.x && shown.max.y <= size.y)
      << "START " << sftest::Describe(shown) << " inside the " << size.x << "x" << size.y << " window";
}

// The figure shows through the held shield: the shield moves the torso's pixels less than
// half way to its own colour.
TEST_F(ScreenshotTest, TheFigureShowsThroughTheShield) {
  engine::Prefs::SetInt("Tool_shield", 3);
  ASSERT_TRUE(tour.Boot(6));
  ASSERT_TRUE(tour.EnterShop());
  ASSERT_TRUE(tour.StartWithShield());
  PlayerCtrl& player = *tour.Host().Player();
  engine::Node* torso = player.GetNode().FindDeep("Torso");
  ASSERT_NE(torso, nullptr);
  engine::render::Camera* cam = engine::render::Camera::Main();
  ASSERT_NE(cam, nullptr);
  const glm::vec3 at = cam->WorldToScreenPoint(torso->Position());
  window->Render();
  const Rgb with = Grab().At(static_cast<int>(at.x), static_cast<int>(at.y));
  tour.Shield()->SetActive(false);
  window->Render();
  const Rgb without = Grab().At(static_cast<int>(at.x), static_cast<int>(at.y));
  tour.Shield()->SetActive(true);
  window->Render();
  const glm::vec3 shield = glm::vec3(0x7C, 0x4D, 0xFF);  // the bubble's material, opaque
  const float moved = glm::length(glm::vec3(with.r, with.g, with.b) - glm::vec3(without.r, without.g, without.b));
  const float full = glm::length(shield - glm::vec3(without.r, without.g, without.b));
  EXPECT_LT(moved, 0.5f * full) << "the torso " << without << " drawn " << with << " under the shield";
}

// The UI is drawn over the scene: a cube placed right behind the gold counter leaves the
// counter's pixels as they were.
TEST_F(ScreenshotTest, TheHudIsDrawnOverTheScene) {
  ASSERT_TRUE(tour.Boot(1));
  ASSERT_TRUE(tour.EnterRun());
  GameVIew& view = *tour.Host().Game();
  engine::Node* gold = view.tx_gold->GetNode().Parent();
  ASSERT_NE(gold, nullptr);
  const engine::ui::Rect r = engine::ui::FrameOf(*gold).ScreenRect();
  window->Render();
  const Frame before = Grab();
  engine::render::Camera* cam = engine::render::Camera::Main();
  ASSERT_NE(cam, nullptr);
  engine::Node& cube = tour.Host().App().GetScene().CreateNode("Probe");
  const glm::vec3 forward = cam->GetNode().Rotation() * glm::vec3(0, 0, 1);
  cube.SetPosition(cam->GetNode().Position() + forward * 3.f);
  cube.SetLocalScale(glm::vec3(40.f));
  auto& mesh = cube.AddComponent<engine::render::MeshRenderer>();
  mesh.mesh = engine::render::MeshKind::Cube;
  mesh.AuthorColor({1.f, 0.f, 1.f, 1.f});
  window->Render();
  const Frame after = Grab();
  int changed = 0, tried = 0;
  for (int y = static_cast<int>(r.min.y) + 3; y < static_cast<int>(r.max.y) - 3; ++y) {
    for (int x = static_cast<int>(r.min.x) + 6; x < static_cast<int>(r.max.x) - 6; ++x) {
      ++tried;
      if (!Near(before.At(x, y), after.At(x, y), 2)) ++changed;
    }
  }
  ASSERT_GT(tried, 100);
  EXPECT_EQ(changed, 0) << "of " << tried << " gold counter pixels, with the scene behind it filled";
  EXPECT_FALSE(Near(before.At(5, static_cast<int>(r.min.y) - 40), after.At(5, static_cast<int>(r.min.y) - 40), 2))
      << "the probe does fill the scene";
}

}  // namespace
}  // namespace desktoptest
