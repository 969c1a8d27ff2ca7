// Every screen and state of the real game, headless at the portrait reference size: texts,
// pictures and buttons keep apart except by design, every text fits its box, the figure is
// clear of the UI, and effects on the figure stay see-through and end with their state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/desktop/TextMetrics.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Screen.h"
#include "tests/support/ScreenTour.h"
#include "tests/support/TempDir.h"

namespace {

using sftest::ScreenTour;

class ScreenLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataMgr::Instance();
    engine::Prefs::DeleteAll();
  }
  void TearDown() override {
    tour.Reset();
  }
  static glm::vec2 ScreenSize() { return engine::Screen::Size(); }
  std::vector<sftest::UiElement> Elements() {
    return sftest::VisibleElements(sftest::WindowTextMeasure(metrics), ScreenSize());
  }
  void ExpectCleanLayout(const std::string& screen) {
    SCOPED_TRACE(screen);
    const std::vector<sftest::UiElement> elements = Elements();
    EXPECT_GT(elements.size(), 2u) << "the screen shows something";
    for (const std::string& fault : sftest::LayoutFaults(elements, sftest::kDesignedOverlaps, ScreenSize()))
      ADD_FAILURE() << fault;
    for (const std::string& fault : ScreenTour::MissingTexts(screen, elements)) ADD_FAILURE() << fault;
  }
  void ExpectFigureClear(const std::string& screen) {
    SCOPED_TRACE(screen);
    const engine::ui::Rect figure = tour.FigureOnScreen();
    ASSERT_GT(figure.Width(), 10.f) << "the figure is on the screen";
    for (const std::string& over : sftest::ElementsOver(Elements(), figure))
      ADD_FAILURE() << over << " lies on the figure " << sftest::Describe(figure);
    for (const std::string& over : tour.FigureCoveredWhilePlaying()) ADD_FAILURE() << over << " while playing";
  }

  sftest::TempPrefs prefs;
  stepfight::desktop::TextMetrics metrics;
  ScreenTour tour{ScreenTour::Hooks{nullptr, [this] { tour.Host().Step(); },
                                    [this](const engine::Node& n) {
                                      tour.Host().Press(n);
                                      tour.Host().Step();
                                      tour.Host().Step();
                                    },
                                    [](bool) {}, [this] { return Elements(); }}};
};

TEST_F(ScreenLayoutTest, EveryScreenKeepsItsPlaces) {
  for (const auto& walk : ScreenTour::Walks()) {
    for (const ScreenTour::Stop& stop : walk) {
      SCOPED_TRACE(stop.name);
      ASSERT_TRUE(stop.reach(tour));
      ExpectCleanLayout(stop.name);
      if (stop.figure) ExpectFigureClear(stop.name);
    }
  }
}

// Effects on the figure: see-through while they show (at most half opaque), the shield only
// while it is held, the hurt flash gone within a second.
TEST_F(ScreenLayoutTest, EffectsOnTheFigureAreSeeThroughAndEndWithTheirState) {
  engine::Prefs::SetInt("Tool_shield", 3);
  ASSERT_TRUE(tour.Boot(6));
  ASSERT_TRUE(tour.EnterShop());
  ASSERT_TRUE(tour.StartWithShield());
  PlayerCtrl& player = *tour.Host().Player();
  // The most opaque effect drawn under `root` (the figure's own parts left out).
  auto mostOpaque = [&](const engine::Node& root) {
    float most = 0.f;
    for (engine::render::MeshRenderer* m : engine::render::MeshRenderer::All()) {
      engine::Node& n = m->GetNode();
      if (!n.ActiveInHierarchy() || (&n != &root && !n.IsChildOf(root))) continue;
      const std::string& name = n.Name();
      if (!name.rfind("Torso", 0) || !name.rfind("Head", 0) || !name.rfind("Arm", 0) || !name.rfind("Leg", 0)) continue;
      if (glm::length(n.LossyScale()) < 1e-3f) continue;  // shrunk away
      most = std::max(most, m->DrawColor().a);
    }
    return most;
  };
  ASSERT_NE(tour.Shield(), nullptr);
  EXPECT_GT(mostOpaque(*tour.Shield()), 0.f) << "the held shield shows";
  EXPECT_LE(mostOpaque(player.GetNode()), 0.5f) << "and the figure shows through it";
  ASSERT_TRUE(tour.PlayToCombo(1));
  EXPECT_LE(mostOpaque(player.GetNode()), 0.5f) << "attack flashes are see-through too";
  // A hit the shield takes: it goes with the charge.
  player.ByAtk(1.f, false, false, false);
  tour.Frames(2);
  EXPECT_EQ(tour.Shield(), nullptr) << "the shield went with its charge";
  // A hit that lands: the hurt flash shows, see-through, and is gone within a second.
  const float hpBefore = player.hp;
  player.ByAtk(1.f, false, false, false);
  ASSERT_LT(player.hp, hpBefore);
  tour.Frames(3);
  engine::Node* hurt = player.eff_byHurt.Get();
  ASSERT_NE(hurt, nullptr);
  EXPECT_GT(mostOpaque(*hurt), 0.f) << "the hurt flash shows";
  EXPECT_LE(mostOpaque(player.GetNode()), 0.5f);
  ASSERT_TRUE(tour.Settle(1.f));
  EXPECT_EQ(mostOpaque(*hurt), 0.f) << "the hurt flash is over a second after the hit";
  EXPECT_EQ(mostOpaque(player.GetNode()), 0.f) << "nothing covers the figure then";
}

}  // namespace
