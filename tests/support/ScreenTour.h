#pragma once
// Brings the real game to each screen and state a reviewer looks at, through the presses a
// player makes: the menu, a run at its start, with a combo, after a theme switch and with a
// shield held, the shop, the revive, settings and pause, a won and a lost settlement. The
// caller says how one frame runs and how a click lands (headless through the host's pointer,
// in the window as SDL events), so the same tour serves both layout tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <cstdlib>
#include <vector>
#include <functional>
#include <memory>
#include <string>

#include "app/autoplay/Autoplay.h"
#include "app/autoplay/GameHost.h"
#include "app/desktop/Meshes.h"
#include "app/desktop/Pose.h"
#include "app/desktop/TextMetrics.h"
#include "engine/anim/Animator.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Prefs.h"
#include "game/DataMgr.h"
#include "game/MapConfig.h"
#include "game/play/PlayerCtrl.h"
#include "screens/GameVIew.h"
#include "screens/MainView.h"
#include "screens/Prop_View.h"
#include "screens/Revive_View.h"
#include "screens/Settings_View.h"
#include "screens/Settlement_View.h"
#include "tables/Bean/Beans.h"
#include "tables/LocalModelManager.h"
#include "tests/support/StateReset.h"
#include "tests/support/UiLayoutCheck.h"

namespace sftest {

// Overlaps by design, each named: badges and marks on a corner of what they mark, effects over
// the icon they belong to. Anything else that overlaps is a layout fault.
inline const std::vector<AllowedOverlap> kDesignedOverlaps = {
    {"charged ring around its tool icon", "/Quan", "/Icon"},
    {"tool fired flash over its icon", "/Eff", "/Icon"},
    {"tool fired flash over its charged ring", "/Eff", "/Quan"},
    {"shop bubble on its cell's corner", "/Bubble", "/Btn"},
    {"shop check mark on its cell's corner", "/Sign", "/Btn"},
    {"win burst behind the result caption", "Window/Effect", "Window/WinText"},
    {"win burst over the result band", "Window/Effect", "Window/Win"},
    {"pointing hand on the casual-game button", "Casual/Hand", "Casual/Btn"},
    {"multiplier badge on the endless score", "Inf/Badge", "Inf/Score"},
};

// Texts measured with the window's own fonts and line breaking.
inline TextMeasure WindowTextMeasure(stepfight::desktop::TextMetrics& metrics) {
  return [&metrics](const engine::ui::Label& label, const engine::ui::Rect& box, int px) {
    const stepfight::desktop::TextExtent e =
        metrics.Measure(label.Text(), label.font, px, box.min, box.max, static_cast<int>(label.alignment));
    return MeasuredText{{e.min, e.max}, e.fits};
  };
}

class ScreenTour {
 public:
  struct Hooks {
    std::function<void(stepfight::GameHost&)> attach;       // after each boot
    std::function<void()> frame;                            // one frame
    std::function<void(const engine::Node&)> click;         // a press and release on a node
    std::function<void(bool)> quick = [](bool) {};          // frames may skip drawing
    std::function<std::vector<UiElement>()> elements;       // what the UI shows now
  };
  explicit ScreenTour(Hooks hooks) : hooks_(std::move(hooks)) {}

  stepfight::GameHost& Host() { return *host_; }
  void Reset() { host_.reset(); }

  // A start of the program at `level` with `gold`, the guides already seen unless `guides`:
  // the menu, from the process state a new process starts with.
  ::testing::AssertionResult Boot(int level, std::int64_t gold = 0, bool guides = false) {
    host_.reset();
    covered_.clear();
    coveredSeen_.clear();
    RestartProcessState();
    engine::Prefs::SetInt("MaxLevel", level);
    engine::Prefs::SetString("Gold", std::to_string(gold));  // gold is kept as text
    engine::Prefs::SetInt("NewUser_Fight", guides ? 0 : 1);
    engine::Prefs::SetInt("NewUser_Jump", guides ? 0 : 1);
    engine::Prefs::SetInt("NewUser_Tools", 1);
    host_ = std::make_unique<stepfight::GameHost>();
    if (!host_->Boot()) return ::testing::AssertionFailure() << "the scene does not boot";
    if (hooks_.attach) hooks_.attach(*host_);
    Frames(3);
    if (host_->Menu() == nullptr) return ::testing::AssertionFailure() << "no menu";
    return Settle(0.4f);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) hooks_.frame();
  }
  // Frames until `done` holds; fails after `seconds` of game time. The last frame is drawn.
  ::testing::AssertionResult Until(const std::function<bool()>& done, float seconds, const char* what) {
    const double end = engine::Time::TimeSinceStart() + seconds;
    hooks_.quick(true);
    bool ok = true;
    while (!done()) {
      if (engine::Time::TimeSinceStart() > end) {
        ok = false;
        break;
      }
      hooks_.frame();
    }
    hooks_.quick(false);
    hooks_.frame();
    if (!ok) return ::testing::AssertionFailure() << "timed out waiting for " << what;
    return ::testing::AssertionSuccess();
  }
  // Lets entrances and pop-ins finish.
  ::testing::AssertionResult Settle(float seconds) {
    const double end = engine::Time::TimeSinceStart() + seconds;
    return Until([end] { return engine::Time::TimeSinceStart() >= end; }, seconds + 1.f, "time to pass");
  }

  ::testing::AssertionResult EnterRun() {
    hooks_.click(host_->Menu()->btnStart->GetNode());
    if (auto r = Until([&] { return host_->Game() != nullptr && host_->Player() != nullptr; }, 5.f, "the run"); !r)
      return r;
    return Settle(0.5f);
  }
  ::testing::AssertionResult EnterShop() {
    hooks_.click(host_->Menu()->btnStart->GetNode());
    if (auto r = Until([&] { return host_->Shop() != nullptr; }, 5.f, "the shop"); !r) return r;
    return Settle(0.5f);
  }
  // In the shop: takes the shield and starts; the figure then wears the charged shield.
  ::testing::AssertionResult StartWithShield() {
    Prop_View& shop = *host_->Shop();
    hooks_.click(shop.tool_shield->btn->GetNode());
    hooks_.click(shop.BtnStart->GetNode());
    if (auto r = Until([&] { return host_->Shop() == nullptr && Shield() != nullptr; }, 5.f, "the shield"); !r) return r;
    return Settle(0.3f);
  }
  engine::Node* Shield() { return host_->Player() ? host_->Player()->eff_shield.Get() : nullptr; }

  // Plays with the bot until the combo counter shows `combo`.
  ::testing::AssertionResult PlayToCombo(int combo) {
    stepfight::AutoplayOptions options;
    options.reaction = 0.05f;
    options.screenLines = false;
    stepfight::AutoplayBot bot(*host_, options);
    // Held by Ref: a level won before the combo reloads the scene, and the wait then fails.
    engine::Ref<GameVIew> view(host_->Game());
    covered_.clear();
    coveredSeen_.clear();
    ::testing::AssertionResult r = Until(
        [&] {
          if (view) WatchFigure();
          bot.Act();
          return !view || (view->tx_score && std::atoi(view->tx_score->Text().c_str()) >= combo);
        },
        60.f, "the combo");
    if (r && !view) return ::testing::AssertionFailure() << "the level ended before the combo";
    return r;
  }
  // Plays the level to its settlement.
  ::testing::AssertionResult PlayToSettlement() {
    stepfight::AutoplayOptions options;
    options.reaction = 0.05f;
    options.screenLines = false;
    stepfight::AutoplayBot bot(*host_, options);
    if (auto r = Until(
            [&] {
              bot.Act();
              return host_->Settlement() != nullptr;
            },
            240.f, "the settlement");
        !r)
      return r;
    return Settle(1.2f);  // the win burst shows a second after the screen opens
  }
  // A first press, then health to zero: the revive offer.
  ::testing::AssertionResult FallToRevive() {
    if (auto r = PlayToCombo(1); !r) return r;
    host_->Player()->ByAtk(1000.f, false, false, false);
    if (auto r = Until([&] { return host_->Revive() != nullptr; }, 5.f, "the revive"); !r) return r;
    return Settle(0.4f);
  }
  ::testing::AssertionResult SkipRevive() {
    hooks_.click(host_->Revive()->btnSkip->GetNode());
    if (auto r = Until([&] { return host_->Settlement() != nullptr; }, 5.f, "the settlement"); !r) return r;
    return Settle(0.6f);
  }
  ::testing::AssertionResult OpenSettings() {
    hooks_.click(host_->Menu()->btnSetting->GetNode());
    if (auto r = Until([&] { return host_->Settings() != nullptr; }, 5.f, "the settings"); !r) return r;
    return Settle(0.4f);
  }
  // The pause page, as the game screen's pause handler opens it.
  ::testing::AssertionResult OpenPause() {
    host_->Game()->btnPause->onClick.Invoke();
    if (auto r = Until([&] { return host_->Settings() != nullptr; }, 5.f, "the pause page"); !r) return r;
    return Settle(0.4f);
  }

  // One screen or state on a walk through the game, reached from the stop before it.
  struct Stop {
    std::string name;  // the screenshot's name
    std::function<::testing::AssertionResult(ScreenTour&)> reach;
    bool keep = true;     // a screenshot is kept of it
    bool figure = false;  // the figure is on the screen, clear of the UI
    bool themes = false;  // checked in every colour theme
  };
  // Walks that pass every screen and state a reviewer looks at; each begins with a boot.
  static std::vector<std::vector<Stop>> Walks() {
    using R = ::testing::AssertionResult;
    auto shopAt = [](int level, int stock, std::int64_t gold) {
      return [=](ScreenTour& t) -> R {
        engine::Prefs::SetInt("Tool_run", stock);
        engine::Prefs::SetInt("Tool_shield", stock);
        if (auto r = t.Boot(level, gold); !r) return r;
        return t.EnterShop();
      };
    };
    // Level 2: the first level long enough for a combo of 6 (level 1 is four cubes).
    auto runAt = [](std::int64_t gold) {
      return [=](ScreenTour& t) -> R {
        if (auto r = t.Boot(2, gold); !r) return r;
        return t.EnterRun();
      };
    };
    return {
        {{"menu", [](ScreenTour& t) { return t.Boot(1); }, true, true, true},
         {"settings", [](ScreenTour& t) { return t.OpenSettings(); }}},
        {{"run", runAt(0), true, true},
         // Level 1 is five cubes long: a combo of three leaves the run going.
         {"run-combo", [](ScreenTour& t) { return t.PlayToCombo(6); }, true, true},
         {"run-theme",
          [](ScreenTour& t) {
            // The game's own switch, as a combo deep in the last band makes it.
            DataMgr::Instance().CheckMat(100000);
            t.Frames(2);
            if (DataMgr::Instance().curMatItem == nullptr) return ::testing::AssertionFailure() << "no theme";
            return ::testing::AssertionSuccess();
          },
          true, false, true},
         {"pause", [](ScreenTour& t) { return t.OpenPause(); }}},
        {{"run-guide",  // a first run: the fight guide over the play buttons
          [](ScreenTour& t) -> R {
            if (auto r = t.Boot(1, 0, true); !r) return r;
            return t.EnterRun();
          }}},
        {{"run-countdown",  // the countdown of miss mode, in its last ten seconds (red)
          [](ScreenTour& t) -> R {
            if (auto r = t.Boot(2); !r) return r;
            // On while the run starts, so that the game screen shows its countdown; off then,
            // so that the time shown below stays.
            MapConfig::Current().IsMiss = true;
            auto r = t.EnterRun();
            MapConfig::Current().IsMiss = false;
            if (!r) return r;
            if (auto c = t.PlayToCombo(3); !c) return c;
            t.Host().Game()->CheckTime(9.2f);
            t.Frames(1);
            return ::testing::AssertionSuccess();
          },
          true, true}},
        {{"shop-one-cell", shopAt(6, 3, 0), false}},
        {{"shop", shopAt(10, 0, 200)},  // one tool affordable, one not: both price tags
         {"run-shield", [](ScreenTour& t) { return t.StartWithShield(); }, true, true},
         // The tool gauge, the countdown, the bar's percentage and the combo badge together.
         {"run-shield-combo", [](ScreenTour& t) { return t.PlayToCombo(6); }, false, true}},
        {{"revive-gold", [=](ScreenTour& t) -> R {
            if (auto r = runAt(500)(t); !r) return r;
            return t.FallToRevive();
          }, false}},
        {{"revive", [=](ScreenTour& t) -> R {  // too little gold: the price red, the button dim
            if (auto r = runAt(0)(t); !r) return r;
            return t.FallToRevive();
          }},
         {"settlement-lose", [](ScreenTour& t) { return t.SkipRevive(); }}},
        {{"settlement-win", [=](ScreenTour& t) -> R {
            if (auto r = runAt(0)(t); !r) return r;
            if (auto r = t.PlayToSettlement(); !r) return r;
            if (DataMgr::Instance().gameResult != GameResult::Win) return ::testing::AssertionFailure() << "not a win";
            return ::testing::AssertionSuccess();
          }}},
    };
  }

  // Texts a stop's front screen shows (its content, besides the layout rules).
  static std::vector<std::string> TextsOf(const std::string& stop) {
    static const std::map<std::string, std::vector<std::string>> texts = {
        {"menu", {"STEPFIGHT", "PLAY", "1", "5"}},
        {"settings", {"SETTINGS", "sound", "vibration", "privacy policy"}},
        {"run", {"LEVEL", "2", "0"}},
        {"run-combo", {"6", "COMBO"}},
        {"run-theme", {"6", "COMBO"}},
        {"pause", {"PAUSED", "RESUME", "HOME"}},
        {"run-guide", {"Tap to fight"}},
        {"run-countdown", {"10s", "3", "COMBO"}},
        {"shop-one-cell", {"TOOLS", "x3", "START"}},
        {"shop", {"TOOLS", "150", "300", "200", "START"}},
        {"run-shield", {"LEVEL", "10"}},
        {"run-shield-combo", {"6", "COMBO"}},
        {"revive-gold", {"CONTINUE?", "300", "500", "FREE", "no thanks"}},
        {"revive", {"CONTINUE?", "300", "FREE", "no thanks"}},
        {"settlement-lose", {"TRY AGAIN", "BEST COMBO", "NEXT"}},
        {"settlement-win", {"LEVEL COMPLETE", "BEST COMBO", "NEXT"}},
    };
    auto it = texts.find(stop);
    return it == texts.end() ? std::vector<std::string>{} : it->second;
  }
  // One line per text of the stop that no front label shows.
  static std::vector<std::string> MissingTexts(const std::string& stop, const std::vector<UiElement>& elements) {
    std::vector<std::string> missing;
    for (const std::string& text : TextsOf(stop)) {
      const bool shown = std::any_of(elements.begin(), elements.end(), [&](const UiElement& e) {
        const auto* label = dynamic_cast<const engine::ui::Label*>(e.graphic);
        return label && label->Text() == text;
      });
      if (!shown) missing.push_back("\"" + text + "\" is not shown");
    }
    return missing;
  }

  // Every colour theme of the tables, applied to the running scene one after another.
  static std::vector<const LocalModels::Bean::Mat_Item*> Themes() {
    std::vector<const LocalModels::Bean::Mat_Item*> out;
    DataMgr& data = DataMgr::Instance();
    if (!data.localDataMgr) return out;
    for (int id = 1;; ++id) {
      const auto* row = data.localDataMgr->GetMat_ItemModelInstance().GetElementById(id);
      if (!row) break;
      out.push_back(row);
    }
    return out;
  }
  void ApplyTheme(const LocalModels::Bean::Mat_Item* theme) {
    DataMgr& data = DataMgr::Instance();
    data.curMatItem = theme;
    if (PlayerCtrl* p = host_->Player()) p->CheckColor();
    Frames(2);
  }

  // Where the figure is drawn: the screen rectangle of its body's parts, the renderer's meshes
  // in the pose it gives them (a jump lifts the figure).
  engine::ui::Rect FigureOnScreen() {
    engine::ui::Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    PlayerCtrl* p = host_->Player();
    engine::render::Camera* cam = engine::render::Camera::Main();
    if (!p || !cam) return {};
    for (engine::render::MeshRenderer* m : engine::render::MeshRenderer::All()) {
      engine::Node& n = m->GetNode();
      if (!n.ActiveInHierarchy() || !n.IsChildOf(p->GetNode())) continue;
      const std::string& name = n.Name();
      if (name.rfind("Torso", 0) && name.rfind("Head", 0) && name.rfind("Arm", 0) && name.rfind("Leg", 0)) continue;
      const glm::mat4 drawn = stepfight::desktop::DrawnMatrix(n);
      for (const stepfight::desktop::MeshVertex& v : MeshOf(m->mesh).vertices) {
        const glm::vec3 s = cam->WorldToScreenPoint(glm::vec3(drawn * glm::vec4(v.position, 1.f)));
        r.min = glm::min(r.min, glm::vec2(s));
        r.max = glm::max(r.max, glm::vec2(s));
      }
    }
    return r;
  }
  // While the bot plays (PlayToCombo), every frame is checked for UI over the figure, since a
  // step lifts it for a moment only; one line per element and state, as ElementsOver words it.
  // Needs Hooks::elements.
  const std::vector<std::string>& FigureCoveredWhilePlaying() const { return covered_; }

 private:
  static const stepfight::desktop::MeshData& MeshOf(engine::render::MeshKind kind) {
    static std::map<engine::render::MeshKind, stepfight::desktop::MeshData> meshes;
    auto it = meshes.find(kind);
    if (it == meshes.end()) it = meshes.emplace(kind, stepfight::desktop::BuildMesh(kind)).first;
    return it->second;
  }
  void WatchFigure() {
    PlayerCtrl* p = host_->Player();
    if (!hooks_.elements || p == nullptr) return;
    const engine::ui::Rect figure = FigureOnScreen();
    if (figure.Width() <= 5.f) return;
    const auto* animator = p->GetNode().GetComponentInChildren<engine::Animator>();
    const std::string state = animator ? animator->CurrentStateName() : "?";
    for (const std::string& over : ElementsOver(hooks_.elements(), figure)) {
      const std::string element = over.substr(0, over.find(" ["));  // without its place
      if (coveredSeen_.insert(element + "/" + state).second)
        covered_.push_back(over + " lies on the figure " + Describe(figure) + " (" + state + ")");
    }
  }

  Hooks hooks_;
  std::unique_ptr<stepfight::GameHost> host_;
  std::vector<std::string> covered_;
  std::set<std::string> coveredSeen_;
};

}  // namespace sftest
