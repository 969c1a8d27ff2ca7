// The window's events as the engine sees them: clicks at drawn positions reach the buttons
// drawn there (also after a resize), keys, focus pause, quit, touches, F12 screenshots.
#include <stb_image.h>

#include "WindowFixture.h"
#include "engine/ui/Selectable.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiLayoutCheck.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace desktoptest {
namespace {

// Feeds made-up SDL events to the window and checks what the engine, the buttons and the window
// make of them. The Push functions only queue an event; it takes effect when Frame1 pumps the
// queue and then steps the app, so checks come after a frame. Button listeners append their names
// to the fixture's list of clicks, which shows both the order and the number of clicks. Tests that
// real focus or pointer events could disturb call Settle before pushing their own.
void PushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = 1;
  }
  SDL_PushEvent(&e);
}

// Keeps every pause notification in order, so a repeated one shows up as an extra entry.
class Pauses : public engine::Component {
 public:
  void OnApplicationPause(bool paused) override { seen.push_back(paused); }
  void OnApplicationQuit() override { quit = true; }
  std::vector<bool> seen;
  bool quit = false;
};

class WindowInputTest : public WindowTest {
 protected:
  // A red button on the right and a green one on the left, as the game's two play buttons.
  void AddButtons() {
    engine::Node& canvas = AddCanvas();
    Scene().CreateNode("EventSystem").AddComponent<engine::ui::EventSystem>();
    for (auto [name, x, colour] : {std::tuple{"Fight", 300.f, glm::vec4(1, 0, 0, 1)}, std::tuple{"Jump", -300.f, glm::vec4(0, 1, 0, 1)}}) {
      engine::Node& n = AddRect(canvas, name, {x, -700}, {300, 300});
      // Anchored to the bottom edge, as a phone layout keeps its buttons.
      auto* rt = n.GetComponent<engine::ui::RectTransform>();
      rt->SetAnchorMin({0.5f, 0.f});
      rt->SetAnchorMax({0.5f, 0.f});
      rt->SetAnchoredPosition({x, 250});
      n.AddComponent<engine::ui::Image>().color = colour;
      auto& b = n.AddComponent<engine::ui::Button>();
      std::string which = name;
      b.onClick.AddListener([this, which] { clicks.push_back(which); });
    }
  }
  // Where a colour is drawn, as a window point (top-left origin, screen points).
  glm::ivec2 DrawnAt(const Rgb& colour) {
    Frame1();
    int n = 0;
    // Found in the whole frame, bars included, so a button drawn off the game's area would show.
    Frame f;
    f.rgba = window->ReadPixels(&f.width, &f.height);
    const glm::vec2 px = f.Centroid(colour, 2, &n);
    EXPECT_GT(n, 100) << "colour " << colour << " is drawn";
    const glm::ivec2 win = window->WindowSize(), draw = window->DrawableSize();
    return {static_cast<int>(px.x * static_cast<float>(win.x) / static_cast<float>(draw.x)),
            static_cast<int>((static_cast<float>(draw.y) - px.y) * static_cast<float>(win.y) / static_cast<float>(draw.y))};
  }
  void Click(glm::ivec2 at) {
    PushMouse(SDL_MOUSEMOTION, at.x, at.y);
    PushMouse(SDL_MOUSEBUTTONDOWN, at.x, at.y);
    Frame1();
    PushMouse(SDL_MOUSEBUTTONUP, at.x, at.y);
    Frame1();
  }
  std::vector<std::string> clicks;
};

TEST_F(WindowInputTest, AClickAtAButtonsDrawnPositionClicksThatButtonInWindowsOfEveryShape) {
  AddButtons();
  struct Case {
    int width, height;
    bool fullscreen;
  };
  // Portrait, wider than 9:16 (bars left and right), landscape, taller than 9:21 (bars above
  // and below), and the X server's whole screen.
  for (Case size : {Case{540, 960, false}, Case{720, 1000, false}, Case{400, 900, false}, Case{960, 540, false},
                    Case{1280, 720, false}, Case{300, 960, false}, Case{0, 0, true}}) {
    SCOPED_TRACE(size.fullscreen ? std::string("fullscreen") : std::to_string(size.width) + "x" + std::to_string(size.height));
    if (size.fullscreen) {
      window->SetFullscreen(true);
    } else {
      window->SetFullscreen(false);
      window->SetWindowSize(size.width, size.height);
    }
    Frame1();
    const glm::ivec2 frame = window->DrawableSize();
    if (!size.fullscreen) ASSERT_EQ(frame, glm::ivec2(size.width, size.height));
    const stepfight::desktop::GameArea area = window->Area();
    EXPECT_EQ(area, stepfight::desktop::FitGameArea(frame));
    EXPECT_EQ(engine::Screen::Size(), glm::vec2(area.size)) << "the game sees its area as the screen";
    Settle();
    clicks.clear();
    Click(DrawnAt({255, 0, 0}));
    Click(DrawnAt({0, 255, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Fight", "Jump"}));
    // Beside the buttons nothing is clicked, nor on a bar.
    const glm::ivec2 win = window->WindowSize();
    Click({win.x / 2, win.y / 2});
    Click({1, win.y - 2});
    EXPECT_EQ(clicks.size(), 2u);
  }
  window->SetFullscreen(false);
}

TEST_F(WindowInputTest, PointerPositionsAreScreenPixelsFromTheBottomLeft) {
  // A real pointer event arriving late could otherwise overwrite the pushed position.
  Settle();
  PushMouse(SDL_MOUSEMOTION, 100, 200);
  PushMouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  Frame1();
  EXPECT_TRUE(engine::Input::PointerDownThisFrame());
  // SDL counts y from the top and the engine from the bottom: 960 - 200 = 760.
  EXPECT_EQ(engine::Input::PointerPosition(), glm::vec2(100, 960 - 200));
  // The mouse stands in for the first finger while its button is held.
  ASSERT_EQ(engine::Input::TouchCount(), 1);
  EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Began);
  PushMouse(SDL_MOUSEMOTION, 110, 200);
  Frame1();
  EXPECT_TRUE(engine::Input::PointerHeld());
  // The delta covers the motion since the last frame: 110 - 100 = 10 across and nothing
  // vertically.
  EXPECT_EQ(engine::Input::GetTouch(0).deltaPosition, glm::vec2(10, 0));
  PushMouse(SDL_MOUSEBUTTONUP, 110, 200);
  Frame1();
  EXPECT_TRUE(engine::Input::PointerUpThisFrame());
}

TEST_F(WindowInputTest, KeysReachTheEngineAndF11F12AreTheWindowsOwn) {
  struct Case {
    SDL_Keycode sdl;
    engine::Key key;
  };
  // Jump, fight, back and confirm by default (confirm reaches the engine as Enter).
  const Case cases[] = {{SDLK_LEFT, engine::Key::Left},     {SDLK_a, engine::Key::Left},
                        {SDLK_RIGHT, engine::Key::Right},   {SDLK_d, engine::Key::Right},
                        {SDLK_ESCAPE, engine::Key::Escape}, {SDLK_SPACE, engine::Key::Enter},
                        {SDLK_RETURN, engine::Key::Enter},  {SDLK_KP_ENTER, engine::Key::Enter}};
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sdl));
    PushKey(c.sdl, true);
    Frame1();
    EXPECT_TRUE(engine::Input::KeyDownThisFrame(c.key));
    PushKey(c.sdl, false);
    Frame1();
    EXPECT_FALSE(engine::Input::KeyHeld(c.key));
  }
  sftest::TempDir shots;
  window->SetScreenshotFolder(shots.Path().string());
  AddCamera({1, 0, 0, 1});
  Frame1();
  PushKey(SDLK_F12, true);
  PushKey(SDLK_F12, false);
  Frame1();
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load((shots.Path() / "stepfight-1.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr) << "F12 saved a screenshot";
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  EXPECT_EQ(png[0], 255);
  EXPECT_EQ(png[1], 0);
  stbi_image_free(png);
}

TEST_F(WindowInputTest, AGameControllerPluggedInWhileRunningJumpsFightsAndPauses) {
  auto& probe = Scene().CreateNode("Probe").AddComponent<Pauses>();
  Settle();
  ASSERT_EQ(window->Controllers(), 0u);
  VirtualPad pad;
  ASSERT_TRUE(pad.Plugged()) << pad.Error();
  Frame1();
  ASSERT_EQ(window->Controllers(), 1u) << "taken as it was plugged in";
  struct Case {
    SDL_GameControllerButton button;
    engine::Key key;
  };
  const Case cases[] = {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, engine::Key::Left},
                        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, engine::Key::Left},
                        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, engine::Key::Right},
                        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, engine::Key::Right}};
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    pad.Set(c.button, true);
    Frame1();
    EXPECT_TRUE(engine::Input::KeyDownThisFrame(c.key));
    pad.Set(c.button, false);
    Frame1();
    EXPECT_FALSE(engine::Input::KeyHeld(c.key));
  }
  // A key held by the keyboard and the pad stays down until both let go.
  PushKey(SDLK_LEFT, true);
  pad.Set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  Frame1();
  PushKey(SDLK_LEFT, false);
  Frame1();
  EXPECT_TRUE(engine::Input::KeyHeld(engine::Key::Left));
  // Start presses the screen's pause button (the game's pause page) and leaves the application
  // running; unplugging lets go of what the pad held.
  engine::Node& canvas = AddCanvas();
  Scene().CreateNode("EventSystem").AddComponent<engine::ui::EventSystem>();
  engine::Node& pause = AddRect(canvas, "BtnPause", {-300, 800}, {120, 120});
  pause.AddComponent<engine::ui::Image>();
  int pauses = 0;
  pause.AddComponent<engine::ui::Button>().onClick.AddListener([&] { ++pauses; });
  for (int press = 1; press <= 2; ++press) {
    pad.Set(SDL_CONTROLLER_BUTTON_START, true);
    Frame1();
    pad.Set(SDL_CONTROLLER_BUTTON_START, false);
    Frame1();
    EXPECT_EQ(pauses, press);
  }
  EXPECT_FALSE(window->Paused());
  EXPECT_TRUE(probe.seen.empty()) << "the game pauses itself; the application runs on";
  pad.Set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  Frame1();
  ASSERT_TRUE(engine::Input::KeyHeld(engine::Key::Right));
  pad.Unplug();
  Frame1();
  EXPECT_EQ(window->Controllers(), 0u);
  EXPECT_FALSE(engine::Input::KeyHeld(engine::Key::Right));
}

TEST_F(WindowInputTest, FocusLossPausesTheGameAndClosingQuits) {
  auto& probe = Scene().CreateNode("Probe").AddComponent<Pauses>();
  const Uint32 id = SDL_GetWindowID(window->Handle());
  // Focus events sent by the X server itself would add entries to the recorded pauses.
  Settle();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, id);
  Frame1();
  EXPECT_TRUE(window->Paused());
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, id);  // a second loss is no second pause
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, id);
  Frame1();
  EXPECT_FALSE(window->Paused());
  // Two losses and one gain leave a single true and a single false.
  EXPECT_EQ(probe.seen, (std::vector<bool>{true, false}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // Pumps directly because Frame1 discards the result, and false is how the window reports that it
  // should close.
  EXPECT_FALSE(window->PumpEvents(app.get()));
}

// While the window has no focus its frame says so: the game dimmed under a white "PAUSED"
// that reads at 4.5:1 or more even over a white scene.
TEST_F(WindowInputTest, AWindowWithoutFocusShowsThatItIsPaused) {
  AddCamera({1, 1, 1, 1});
  const Uint32 id = SDL_GetWindowID(window->Handle());
  Settle();
  window->Render();
  const Frame before = Grab();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, id);
  window->PumpEvents(app.get());
  window->Render();
  const Frame paused = Grab();
  Keep("focus-lost");
  const Rgb veil = paused.At(5, 5);
  EXPECT_TRUE(Near(veil, {102, 102, 102}, 3)) << "the frame is dimmed: " << veil;
  // The caption: white pixels across the middle of the frame, none elsewhere.
  int caption = 0, stray = 0;
  for (int y = 0; y < paused.height; ++y) {
    for (int x = 0; x < paused.width; ++x) {
      if (!Near(paused.At(x, y), {255, 255, 255}, 8)) continue;
      (std::abs(y - paused.height / 2) < paused.height / 10 ? caption : stray) += 1;
    }
  }
  EXPECT_GT(caption, 300) << "\"PAUSED\" is written in the middle";
  EXPECT_EQ(stray, 0);
  const glm::vec3 ground = glm::vec3(veil.r, veil.g, veil.b) / 255.f;
  EXPECT_GE(sftest::ContrastRatio(glm::vec3(1.f), ground), 4.5f);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, id);
  window->PumpEvents(app.get());
  window->Render();
  EXPECT_TRUE(Near(Grab().At(5, 5), before.At(5, 5), 2)) << "the veil goes with the focus back";
}

// What the window shows is the rendered frame, the right way up (the X server keeps the shown
// frame in the back buffer after the swap), from the first frame (drawn
// without multisampling) to the later ones (with it).
TEST_F(WindowInputTest, TheWindowShowsTheRenderedFrameTheRightWayUp) {
  engine::Node& canvas = AddCanvas();
  AddRect(canvas, "Top", {0, 480}, {1080, 960}).AddComponent<engine::ui::Image>().color = {1, 0, 0, 1};
  AddCamera({0, 0, 1, 1});
  const glm::ivec2 size = window->DrawableSize();
  auto shown = [&](int x, int y) {
    std::uint8_t px[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return Rgb{px[0], px[1], px[2]};
  };
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Frame1();
    EXPECT_TRUE(Near(shown(10, size.y - 10), {255, 0, 0}, 2)) << "top: " << shown(10, size.y - 10);
    EXPECT_TRUE(Near(shown(10, 10), {0, 0, 255}, 2)) << "bottom: " << shown(10, 10);
  }
  EXPECT_EQ(window->Samples(), 4) << "multisampled after the first frame";
}

TEST_F(WindowInputTest, ScreenshotsHoldTheLastRenderedFrame) {
  sftest::TempDir dir;
  AddCamera({0, 1, 0, 1});
  Frame1();
  // The sub folder does not exist yet, so saving has to create it.
  const std::string file = (dir.Path() / "sub/shot.png").string();
  ASSERT_TRUE(window->SaveScreenshot(file));
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load(file.c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  // No frame runs between saving and grabbing, so both hold the same picture. Both also store rows
  // from the top, which lets the bytes be compared directly.
  const Frame f = Grab();
  EXPECT_EQ(std::vector<std::uint8_t>(png, png + w * h * 4), f.rgba);
  stbi_image_free(png);
  // Here shot.png is a regular file used as a folder, so the write fails whatever the user's
  // permissions.
  EXPECT_FALSE(window->SaveScreenshot((dir.Path() / "sub/shot.png/inside.png").string())) << "a path that cannot be written";
  EXPECT_TRUE(logs.Contains("cannot write"));
}

}  // namespace
}  // namespace desktoptest

namespace desktoptest {
namespace {

// A window made with the bindings of a settings file.
class RemappedInputTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::string error;
    auto settings = stepfight::desktop::DesktopSettings::Parse(
        R"({"keys": {"jump": ["J"], "fight": ["K", "Right"], "screenshot": ["F5"]},
            "controller": {"confirm": ["x"], "jump": ["a"]}})",
        "settings.json", &error);
    ASSERT_TRUE(settings) << error;
    window->SetBindings(settings->bindings);
  }
};

TEST_F(RemappedInputTest, KeysAndButtonsDoWhatTheSettingsFileSays) {
  struct Case {
    SDL_Keycode sdl;
    std::optional<engine::Key> key;  // none: the key does nothing now
  };
  const Case cases[] = {{SDLK_j, engine::Key::Left},  {SDLK_LEFT, std::nullopt},         {SDLK_k, engine::Key::Right},
                        {SDLK_RIGHT, engine::Key::Right}, {SDLK_d, std::nullopt},          {SDLK_RETURN, engine::Key::Enter}};
  Settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sdl));
    PushKey(c.sdl, true);
    Frame1();
    for (int k = 0; k < engine::kKeyCount; ++k) {
      const auto key = static_cast<engine::Key>(k);
      EXPECT_EQ(engine::Input::KeyDownThisFrame(key), c.key == key) << "engine key " << k;
    }
    PushKey(c.sdl, false);
    Frame1();
  }
  VirtualPad pad;
  ASSERT_TRUE(pad.Plugged()) << pad.Error();
  Frame1();
  pad.Set(SDL_CONTROLLER_BUTTON_A, true);
  Frame1();
  EXPECT_TRUE(engine::Input::KeyDownThisFrame(engine::Key::Left)) << "a, remapped to jump";
}

}  // namespace
}  // namespace desktoptest

namespace desktoptest {
namespace {

// The program's window loop: the settings file beside the store, and the figures at exit.
TEST(WindowRun, StatsAreALineOnStdoutAndABrokenSettingsFileStopsWithOneLine) {
  sftest::TempPrefs prefs;
  stepfight::desktop::RunOptions options;
  options.window.dummyAudio = true;
  options.frames = 20;
  options.stats = true;
  auto scene = [](engine::App& app) {
    engine::Node& n = app.GetScene().CreateNode("Main Camera");
    n.SetTag("MainCamera");
    n.AddComponent<engine::render::Camera>();
    app.GetScene().CreateNode("Cube").AddComponent<engine::render::MeshRenderer>();
  };
  testing::internal::CaptureStdout();
  std::string whyNot;
  std::optional<int> code = stepfight::desktop::RunInWindow(options, scene, &whyNot);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, 0) << whyNot;
  const nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["mode"], "window");
  EXPECT_EQ(j["frames"], 20);
  EXPECT_GT(j["drawCallsPerFrame"].get<double>(), 0.0);
  EXPECT_GT(j["fps"].get<double>(), 0.0);
  EXPECT_GT(j["firstFrameSeconds"].get<double>(), 0.0);

  const std::filesystem::path settings = prefs.File().parent_path() / "settings.json";
  for (const char* text : {R"({"keys": {"jump": ["Nope"]}})", R"({"theme": "sepia"})"}) {
    SCOPED_TRACE(text);
    std::ofstream(settings) << text;
    engine::log::Capture logs;
    options.stats = false;
    EXPECT_EQ(stepfight::desktop::RunInWindow(options, scene, &whyNot), 1);
    std::vector<std::string> errors;
    for (const engine::log::Line& l : logs.Lines()) {
      if (l.level == engine::log::Level::Error) errors.push_back(l.text);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("settings: " + settings.string() + ": ", 0), 0u) << errors[0];
  }
}

}  // namespace
}  // namespace desktoptest
