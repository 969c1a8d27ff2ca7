// The real game in a real window: the menu and a run drawn with the theme's colours, the play
// buttons' icons where the layout puts them, clicks as SDL events, theme switches, step sounds
// through the SDL mixer. (ScreenshotTest keeps the frames of every screen, checked.)
#include <chrono>
#include <functional>
#include <thread>

#include "WindowFixture.h"
#include "app/autoplay/Autoplay.h"
#include "app/autoplay/GameHost.h"
#include "app/desktop/SdlAudio.h"
#include "engine/audio/AudioDevice.h"
#include "app/desktop/DesktopSettings.h"
#include "engine/core/Material.h"
#include "engine/core/Sprite.h"
#include "engine/device/DesktopRuntime.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/DataMgr.h"
#include "game/play/PlayerCtrl.h"
#include "screens/GameVIew.h"
#include "screens/MainView.h"
#include "screens/Prop_View.h"
#include "screens/Settings_View.h"
#include "screens/Settlement_View.h"
#include "tables/Bean/Beans.h"
#include "tests/support/StateReset.h"
#include "tests/support/TempDir.h"

namespace desktoptest {
namespace {

using stepfight::GameHost;

// Share of each channel in the sum: the colour's hue and saturation without its brightness.
glm::vec3 Chroma(const Rgb& c) {
  // The small addend keeps black from dividing by zero; it comes out as (0, 0, 0). Brightness
  // cancels: (200, 100, 100) and (100, 50, 50) both give about (0.5, 0.25, 0.25).
  const float sum = static_cast<float>(c.r + c.g + c.b) + 1e-3f;
  return {static_cast<float>(c.r) / sum, static_cast<float>(c.g) / sum, static_cast<float>(c.b) / sum};
}
glm::vec3 Chroma(const glm::vec4& c) { return Chroma(ToRgb(c)); }

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stepfight::desktop::WindowOptions o;
    o.dummyAudio = true;
    std::string error;
    window = stepfight::desktop::DesktopWindow::Open(o, &error);
    ASSERT_TRUE(window) << error;
    DataMgr::Instance();
    engine::Prefs::DeleteAll();
  }
  void TearDown() override {
    host.reset();
    window.reset();
  }
  // A start of the program at `level` with the guides already seen, from the process state a
  // new process starts with.
  void Start(int level, bool sound = true) {
    host.reset();
    sftest::RestartProcessState();
    engine::Prefs::SetInt("MaxLevel", level);
    engine::Prefs::SetInt("NewUser_Fight", 1);
    engine::Prefs::SetInt("NewUser_Jump", 1);
    engine::Prefs::SetInt("NewUser_Tools", 1);
    engine::Prefs::SetInt("Sound", sound ? 1 : 0);
    host = std::make_unique<GameHost>();
    ASSERT_TRUE(host->Boot());
    stepfight::desktop::AttachWindow(host->App(), *window);
    Frames(3);
  }
  void Frame1() {
    window->PumpEvents(&host->App());
    host->Step();
    window->Present();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame1();
  }
  // Steps (without drawing, to be quick) until `done` holds; false after `seconds` of game time.
  bool Until(const std::function<bool()>& done, float seconds = 10.f) {
    const double end = engine::Time::TimeSinceStart() + seconds;
    window->SetDrawing(false);
    bool ok = true;
    while (ok && !done()) {
      if (engine::Time::TimeSinceStart() > end) ok = false;
      else Frame1();
    }
    window->SetDrawing(true);
    Frame1();
    return ok;
  }
  Frame Grab() const {
    Frame f;
    f.rgba = window->ReadScreenPixels(&f.width, &f.height);
    return f;
  }
  void Keep(const std::string& name) const { window->SaveScreenshot("screenshots/" + name + ".png"); }
  // A left click as SDL delivers it, at a node's drawn centre.
  void Click(const engine::Node& node) { ClickAt(*window, GameHost::ScreenCentre(node), [this] { Frame1(); }); }
  void EnterRun() {
    ASSERT_NE(host->Menu(), nullptr);
    Click(host->Menu()->btnStart->GetNode());
    ASSERT_TRUE(Until([&] { return host->Game() != nullptr && host->Player() != nullptr; }, 5.f));
    // Let the screen's entrance finish.
    const double settled = engine::Time::TimeSinceStart() + 0.5;
    ASSERT_TRUE(Until([&] { return engine::Time::TimeSinceStart() >= settled; }));
  }
  // Share of the frame near `colour`.
  static float Share(const Frame& f, const Rgb& colour, int tolerance) {
    int n = 0;
    f.Centroid(colour, tolerance, &n);
    return static_cast<float>(n) / static_cast<float>(f.width * f.height);
  }
  // Whether an image's picture is drawn in its rectangle: sampled opaque texels of the sprite,
  // tinted, match the frame where the layout maps them (through the area's scale).
  float SpriteMatch(const Frame& f, const engine::ui::Image& img) const {
    const engine::Sprite* s = img.Picture();
    if (!s) return 0.f;
    const engine::ui::Rect r = engine::ui::FrameOf(img.GetNode()).ScreenRect();
    int tried = 0, matched = 0;
    for (int sy = 2; sy < s->Height(); sy += std::max(1, s->Height() / 12)) {
      for (int sx = 2; sx < s->Width(); sx += std::max(1, s->Width() / 12)) {
        const glm::vec4 texel = s->Pixel(sx, sy);
        if (texel.a < 0.99f) continue;
        const glm::vec2 at = glm::vec2{r.min.x + (static_cast<float>(sx) + 0.5f) / static_cast<float>(s->Width()) * r.Width(),
                                       r.max.y - (static_cast<float>(sy) + 0.5f) / static_cast<float>(s->Height()) * r.Height()} /
                             window->Area().Scale();
        if (at.x < 0 || at.y < 0 || at.x >= f.width || at.y >= f.height) continue;
        ++tried;
        if (Near(f.At(at), ToRgb(texel * img.DrawColor()), 40)) ++matched;
      }
    }
    return tried ? static_cast<float>(matched) / static_cast<float>(tried) : 0.f;
  }
  // Pixels that change when `node` is hidden: where it is drawn. Colour of those pixels, averaged.
  int DrawnPixels(engine::Node& node, Rgb* average) {
    window->Render();
    const Frame with = Grab();
    node.SetActive(false);
    window->Render();
    const Frame without = Grab();
    node.SetActive(true);
    window->Render();
    long r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < with.height; ++y) {
      for (int x = 0; x < with.width; ++x) {
        const Rgb a = with.At(x, y);
        if (!Near(a, without.At(x, y), 6)) {
          r += a.r, g += a.g, b += a.b;
          ++n;
        }
      }
    }
    if (average && n) *average = {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
    return n;
  }
  // The scene's camera (the one the renderer clears with).
  engine::render::Camera& Camera() {
    std::vector<engine::render::Camera*> all = engine::render::Camera::AllCameras();
    EXPECT_FALSE(all.empty());
    return *all.front();
  }

  // Members are destroyed in reverse order, so the temporary prefs outlast the window and the
  // host.
  sftest::TempPrefs prefs;
  std::unique_ptr<stepfight::desktop::DesktopWindow> window;
  std::unique_ptr<GameHost> host;
};

TEST_F(GameWindowTest, MenuAtLevelOneShowsTheThemeBackgroundTheLevelAndTheStartButton) {
  Start(1);
  MainView* menu = host->Menu();
  ASSERT_NE(menu, nullptr);
  Until([] { return false; }, 0.3f);
  const Frame f = Grab();
  EXPECT_GT(Share(f, ToRgb(Camera().backgroundColor), 3), 0.05f) << "the theme's background shows";
  // The level number is drawn: its label's rectangle holds pixels of the label's colour.
  engine::ui::Label& level = *menu->lvlItems[0].tx_lvl;
  EXPECT_EQ(level.Text(), "1");
  const engine::ui::Rect r = engine::ui::FrameOf(level.GetNode()).ScreenRect();
  int inked = 0;
  for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
    for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
      if (x >= 0 && y >= 0 && x < f.width && y < f.height && Near(f.At(x, y), ToRgb(level.DrawColor()), 40)) ++inked;
    }
  }
  EXPECT_GT(inked, 10) << "the level text is not blank";
  auto* start = menu->btnStart->GetNode().GetComponent<engine::ui::Image>();
  ASSERT_NE(start, nullptr);
  EXPECT_GT(SpriteMatch(f, *start), 0.8f) << "the start button's picture where the layout puts it";
}

TEST_F(GameWindowTest, ARunShowsThePlayButtonsTheFigureAndAnEnemyInTheirColours) {
  Start(1);
  EnterRun();
  GameVIew& view = *host->Game();
  const Frame f = Grab();
  EXPECT_GT(Share(f, ToRgb(Camera().backgroundColor), 3), 0.05f);
  for (engine::ui::Button* button : {view.btn_fight.Get(), view.btn_jump.Get()}) {
    ASSERT_NE(button, nullptr);
    SCOPED_TRACE(button->GetNode().Name());
    auto* img = button->GetNode().GetComponent<engine::ui::Image>();
    ASSERT_NE(img, nullptr);
    ASSERT_TRUE(img->HasSprite());
    EXPECT_GT(SpriteMatch(f, *img), 0.8f) << "the icon " << img->SpritePath() << " is drawn where the layout puts it";
  }
  // The fight button is on the right, the jump button on the left.
  EXPECT_GT(GameHost::ScreenCentre(view.btn_fight->GetNode()).x, GameHost::ScreenCentre(view.btn_jump->GetNode()).x);
  // The figure and an enemy: drawn, in the hue of their materials.
  PlayerCtrl& player = *host->Player();
  engine::Node* body = player.GetNode().Find("Body");
  ASSERT_NE(body, nullptr);
  Rgb seen;
  EXPECT_GT(DrawnPixels(*body, &seen), 200) << "the figure is drawn";
  const auto* torso = body->Find("Torso")->GetComponent<engine::render::MeshRenderer>();
  EXPECT_LT(glm::distance(Chroma(seen), Chroma(torso->DrawColor())), 0.08f) << seen;
  engine::render::MeshRenderer* enemy = nullptr;
  for (engine::render::MeshRenderer* r : engine::render::MeshRenderer::All()) {
    if (r->IsSkinned() && !r->GetNode().IsChildOf(player.GetNode())) {
      enemy = r;
      break;
    }
  }
  ASSERT_NE(enemy, nullptr) << "an enemy on the track";
  EXPECT_GT(DrawnPixels(enemy->GetNode(), &seen), 30) << "the enemy is drawn";
  EXPECT_LT(glm::distance(Chroma(seen), Chroma(enemy->DrawColor())), 0.08f) << seen;
}

TEST_F(GameWindowTest, AThemeSwitchTurnsTheBackgroundToTheNextThemesColour) {
  Start(1);
  EnterRun();
  const Rgb before = ToRgb(Camera().backgroundColor);
  EXPECT_GT(Share(Grab(), before, 3), 0.05f);
  DataMgr& data = DataMgr::Instance();
  ASSERT_FALSE(data.allMats.empty());
  data.CheckMat(100000);  // a combo deep in the last band
  ASSERT_NE(data.curMatItem, nullptr);
  Frames(2);
  const Rgb after = ToRgb(DataMgr::ConvertHexToRGB(data.curMatItem->camera()));
  EXPECT_FALSE(Near(before, after, 3));
  const Frame f = Grab();
  EXPECT_GT(Share(f, after, 3), 0.05f) << "the new theme's background";
  EXPECT_LT(Share(f, before, 3), 0.01f) << "the old one is gone";
}

TEST_F(GameWindowTest, AClickOnTheDrawnFightButtonStartsTheStepWithItsSound) {
  struct Case {
    bool sound;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.sound ? "sound on" : "sound off");
    // Start builds the new host before the assignment drops the old one, so without this reset two
    // games would exist at the same time in the second round.
    host.reset();
    engine::audio::AudioDevice::ClearHistory();
    Start(1, c.sound);
    EnterRun();
    PlayerCtrl& player = *host->Player();
    ASSERT_FALSE(player.isStartGame);
    // Cleared after entering the run, so that sounds from the menu click are not taken for the
    // step's.
    window->Audio()->ClearStats();
    engine::Node& fight = *host->Game()->btn_fight->GetNode().Find("fighticon");
    Click(fight);
    EXPECT_TRUE(player.isStartGame) << "the click started the run";
    Frames(10);
    std::vector<stepfight::desktop::SdlAudio::Started> started = window->Audio()->StartedVoices();
    // Stays 0 if no voice started. With the switch off, a voice may therefore start as long as its
    // volume is 0.
    float loudest = 0.f;
    for (const auto& v : started) loudest = std::max(loudest, v.volume);
    if (c.sound) {
      EXPECT_GT(loudest, 0.f) << "the step's sound reached the mixer";
      // Mixing goes on in real time, apart from the game's clock, so this waits on the steady
      // clock for up to 5 seconds and steps no frames.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (window->Audio()->PeakLevel() <= 0.f && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_GT(window->Audio()->PeakLevel(), 0.f) << "and was mixed into the stream";
    } else {
      EXPECT_EQ(loudest, 0.f) << "nothing audible with the switch off";
      EXPECT_EQ(window->Audio()->PeakLevel(), 0.f);
    }
  }
}

TEST_F(GameWindowTest, ShopAndSettlementAreDrawn) {
  Start(6);
  ASSERT_NE(host->Menu(), nullptr);
  Click(host->Menu()->btnStart->GetNode());
  ASSERT_TRUE(Until([&] { return host->Shop() != nullptr; }, 5.f)) << "the shop comes first from level 6";
  Until([] { return false; }, 0.5f);
  ASSERT_NE(host->Shop()->BtnStart.Get(), nullptr);
  auto* start = host->Shop()->BtnStart->GetNode().GetComponent<engine::ui::Image>();
  if (start) {
    EXPECT_GT(SpriteMatch(Grab(), *start), 0.8f);
  }
  Click(host->Shop()->BtnStart->GetNode());
  stepfight::AutoplayOptions options;
  options.reaction = 0.05f;
  stepfight::AutoplayBot bot(*host, options);
  ASSERT_TRUE(Until(
      [&] {
        bot.Act();
        return host->Settlement() != nullptr;
      },
      240.f));
  Until([] { return false; }, 1.f);
  EXPECT_GT(DrawnPixels(host->Settlement()->GetNode(), nullptr), 1000) << "the settlement is drawn";
}

TEST_F(GameWindowTest, AGameControllerGoesBackEntersARunWithItsDefaultButtonThenFightsAndJumps) {
  Start(45);  // the last level: fights and jumps alternate from its first cubes (after the shop)
  VirtualPad pad;
  ASSERT_TRUE(pad.Plugged()) << pad.Error();
  Frames(1);
  ASSERT_EQ(window->Controllers(), 1u);
  auto press = [&](SDL_GameControllerButton b) {
    pad.Set(b, true);
    Frame1();
    pad.Set(b, false);
    Frame1();
  };
  // B is the way back: it closes the settings opened from the menu.
  ASSERT_NE(host->Menu(), nullptr);
  Click(host->Menu()->btnSetting->GetNode());
  ASSERT_TRUE(Until([&] { return host->Settings() != nullptr; }, 2.f));
  Until([] { return false; }, 0.5f);
  press(SDL_CONTROLLER_BUTTON_B);
  ASSERT_TRUE(Until([&] { return host->Settings() == nullptr; }, 2.f)) << "B closed the settings";
  // A presses the menu's default button: the run begins.
  ASSERT_NE(host->Menu(), nullptr);
  press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(Until([&] { return host->Shop() != nullptr; }, 5.f)) << "A entered the shop";
  Click(host->Shop()->BtnStart->GetNode());
  ASSERT_TRUE(Until([&] { return host->Game() != nullptr && host->Player() != nullptr; }, 5.f)) << "A entered the run";
  Until([] { return false; }, 0.5f);
  // Each move as the track asks, pressed on the pad, takes the figure one cube on, the run's
  // first press included. Both kinds of move, each on both of its buttons, come up within the
  // level's first cubes.
  PlayerCtrl& player = *host->Player();
  int jumps = 0, fights = 0;
  for (int move = 0; move < 12 && (jumps < 2 || fights < 2); ++move) {
    ASSERT_TRUE(Until([&] { return !player.isStartGame || (player.CanPlayGame() && !player.isHandlePlayer); }));
    const bool jump = player.CalCurInputType() == PlayerCtrl::InputType::Jump;
    int& count = jump ? jumps : fights;
    const SDL_GameControllerButton button =
        jump ? (count % 2 ? SDL_CONTROLLER_BUTTON_LEFTSHOULDER : SDL_CONTROLLER_BUTTON_DPAD_LEFT)
             : (count % 2 ? SDL_CONTROLLER_BUTTON_RIGHTSHOULDER : SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    const int before = player.curCubeNum;
    press(button);
    ASSERT_TRUE(Until([&] { return player.curCubeNum > before; }, 3.f))
        << SDL_GameControllerGetStringForButton(button) << " moved the figure on";
    ++count;
  }
  EXPECT_GE(jumps, 2);
  EXPECT_GE(fights, 2);
}

// P is the game's pause: nothing on the menu; in a run the pause page opens and holds the run
// (no strike lands, no press plays) until P, or a controller's Start, resumes it.
TEST_F(GameWindowTest, ThePauseKeyOpensThePausePageWhichHoldsTheRunUntilItResumes) {
  auto press = [&](SDL_Keycode key) {
    PushKeyPress(key);
    Frames(2);
  };
  Start(2);
  press(SDLK_p);
  Until([] { return false; }, 0.5f);
  EXPECT_EQ(host->Settings(), nullptr) << "the menu has no pause";
  EnterRun();
  PlayerCtrl& player = *host->Player();
  // The first press starts the run; then the figure waits on the next cube, where the enemy
  // ahead strikes when the player waits.
  press(player.CalCurInputType() == PlayerCtrl::InputType::Jump ? SDLK_LEFT : SDLK_RIGHT);
  ASSERT_TRUE(Until([&] { return player.CanPlayGame() && !player.isHandlePlayer; }));
  press(SDLK_p);
  ASSERT_TRUE(Until([&] { return host->Settings() != nullptr; }, 2.f)) << "P opened the pause page";
  Settings_View& page = *host->Settings();
  ASSERT_TRUE(page.pause && page.pause->ActiveInHierarchy());
  EXPECT_FALSE(window->Paused()) << "the window does not freeze; the game shows its page";
  const float hp = player.hp;
  const int cube = player.curCubeNum;
  Until([] { return false; }, 4.f);
  press(SDLK_RIGHT);
  press(SDLK_LEFT);
  EXPECT_EQ(player.hp, hp) << "no strike lands while the page shows";
  EXPECT_EQ(player.curCubeNum, cube) << "no press plays under it";
  VirtualPad pad;
  ASSERT_TRUE(pad.Plugged()) << pad.Error();
  Frame1();
  pad.Set(SDL_CONTROLLER_BUTTON_START, true);
  Frame1();
  pad.Set(SDL_CONTROLLER_BUTTON_START, false);
  ASSERT_TRUE(Until([&] { return host->Settings() == nullptr; }, 2.f)) << "Start resumed";
  EXPECT_TRUE(player.CanPlayGame()) << "the run goes on";
  press(SDLK_p);
  ASSERT_TRUE(Until([&] { return host->Settings() != nullptr; }, 2.f));
  Until([] { return false; }, 0.5f);
  press(SDLK_p);
  ASSERT_TRUE(Until([&] { return host->Settings() == nullptr; }, 2.f)) << "P resumed";
  EXPECT_TRUE(player.CanPlayGame());
}

TEST_F(GameWindowTest, TheColourSafeThemeSetColoursTheRunFromItsOwnMaterials) {
  const std::vector<std::filesystem::path> roots = engine::Resources::Roots();
  std::string error;
  ASSERT_TRUE(stepfight::desktop::ApplyThemeSet("colour-safe", &error)) << error;
  Start(1);
  EnterRun();
  DataMgr& data = DataMgr::Instance();
  data.CheckMat(10);  // the first combo band's theme
  Frames(2);
  Keep("run-colour-safe");
  ASSERT_NE(data.curMatItem, nullptr);
  const Rgb background = ToRgb(DataMgr::ConvertHexToRGB(data.curMatItem->camera()));
  const Frame f = Grab();
  EXPECT_EQ(ToRgb(Camera().backgroundColor).r, background.r);
  EXPECT_GT(Share(f, background, 3), 0.05f) << "the set's pale background";
  // The enemy ahead wears the set's vermillion.
  auto enemy = engine::Resources::Load<engine::Material>("Materials/" + data.curMatItem->enemy());
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(ToRgb(enemy->Color()).r, 0xC0);
  host.reset();
  engine::Resources::SetRoots(roots);
}

// Every shown button of the front screen lies inside the game's screen.
void ExpectButtonsInside(const char* screen) {
  SCOPED_TRACE(screen);
  int shown = 0;
  for (engine::ui::Canvas* c : engine::ui::Canvas::RootsInDrawOrder()) {
    for (engine::ui::Button* b : c->GetNode().GetComponentsInChildren<engine::ui::Button>()) {
      if (!b->IsActiveAndEnabled()) continue;
      ++shown;
      const engine::ui::Rect r = engine::ui::FrameOf(b->GetNode()).ScreenRect();
      EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= engine::Screen::Size().x + 0.5f &&
                  r.max.y <= engine::Screen::Size().y + 0.5f)
          << b->GetNode().Name() << " at " << r.min.x << "," << r.min.y << " .. " << r.max.x << "," << r.max.y;
    }
  }
  EXPECT_GT(shown, 0);
}

TEST_F(GameWindowTest, ALandscapeOrFullscreenWindowShowsThePortraitGameWithEveryButtonInsideAndClickable) {
  // The third: a replay's screen, fixed at a headless session's size, drawn scaled to fit.
  enum Shape { Landscape, Fullscreen, FixedScreen };
  for (Shape shape : {Landscape, Fullscreen, FixedScreen}) {
    SCOPED_TRACE(shape == Fullscreen ? "fullscreen" : shape == Landscape ? "960x540" : "1080x1920 in 960x540");
    host.reset();
    if (shape == Fullscreen) window->SetFullscreen(true); else window->SetWindowSize(960, 540);
    if (shape == FixedScreen) window->FixScreenSize(glm::ivec2(1080, 1920));
    Start(1);
    const stepfight::desktop::GameArea area = window->Area();
    EXPECT_LT(area.size.x, window->DrawableSize().x) << "bars beside the game";
    EXPECT_NEAR(static_cast<float>(area.size.x) / static_cast<float>(area.size.y), 9.f / 16.f, 0.01f);
    EXPECT_EQ(engine::Screen::Size(), glm::vec2(shape == FixedScreen ? glm::ivec2(1080, 1920) : area.size));
    ExpectButtonsInside("menu");
    // START, clicked where it is drawn in the window, enters the run.
    EnterRun();
    ExpectButtonsInside("run");
    auto* fightImage = host->Game()->btn_fight->GetNode().GetComponent<engine::ui::Image>();
    ASSERT_NE(fightImage, nullptr);
    EXPECT_GT(SpriteMatch(Grab(), *fightImage), 0.8f) << "the fight button drawn where the layout puts it";
    PlayerCtrl& player = *host->Player();
    ASSERT_FALSE(player.isStartGame);
    Click(*host->Game()->btn_fight->GetNode().Find("fighticon"));
    EXPECT_TRUE(player.isStartGame) << "the fight button took the click";
    if (shape == FixedScreen) Keep("fixed-screen-landscape");
    window->SetFullscreen(false);
    window->FixScreenSize(std::nullopt);
  }
}

}  // namespace
}  // namespace desktoptest
