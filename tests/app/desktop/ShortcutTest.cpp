// Esc, Space, Enter and P on a screen: which button they press, as a player at a keyboard expects.
#include "WindowFixture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Selectable.h"

namespace desktoptest {
namespace {

// Each case builds a fresh scene of buttons, sends one key through SDL's event queue and compares
// the names of the clicked buttons with the expected list. Build turns the specs into nodes whose
// click listeners append to `pressed`, so a press is seen only through its effect. The window
// stays open across the cases while the App is replaced, and `pressed` is cleared each time. The
// order matters: build, settle, move the pointer if asked, then press the key.
class ShortcutTest : public WindowTest {
 protected:
  // The case table fills these fields by position, so their order is part of the table: {"BtnOK",
  // {0, -200}, true, false, true} is interactable, not on the popup, and the default. A new bool
  // put in the middle would shift the later ones without a compile error.
  struct ButtonSpec {
    const char* name;
    glm::vec2 at;
    bool interactable = true;
    bool onPopup = false;  // under a full-screen popup drawn over the others
    bool isDefault = false;  // the screen's default button
    bool hidden = false;     // kept hidden by its screen
  };
  void Build(const std::vector<ButtonSpec>& specs) {
    engine::Node& canvas = AddCanvas();
    Scene().CreateNode("EventSystem").AddComponent<engine::ui::EventSystem>();
    engine::Node* popup = nullptr;
    // The popup is made once, ahead of the buttons, so a spec can ask for it from any place in the
    // list.
    for (const ButtonSpec& s : specs) {
      if (s.onPopup && !popup) {
        popup = &AddRect(canvas, "Popup", {0, 0}, {1080, 1920});
        popup->AddComponent<engine::ui::Image>().color = {0, 0, 0, 0.5f};
      }
    }
    for (const ButtonSpec& s : specs) {
      engine::Node& n = AddRect(s.onPopup ? *popup : canvas, s.name, s.at, {200, 120});
      n.AddComponent<engine::ui::Image>();
      auto& b = n.AddComponent<engine::ui::Button>();
      b.SetInteractable(s.interactable);
      b.isDefault = s.isDefault;
      // The listener outlives this loop, so it captures its own copy of the name.
      std::string name = s.name;
      b.onClick.AddListener([this, name] { pressed.push_back(name); });
      if (s.hidden) n.SetActive(false);
    }
    // Created before the buttons, the popup would otherwise draw beneath those placed directly on
    // the canvas.
    if (popup) popup->SetAsLastSibling();
  }
  std::vector<std::string> pressed;
};

TEST_F(ShortcutTest, EscapeAndEnterPressTheScreensBackAndDefaultButtons) {
  struct Case {
    const char* what;
    std::vector<ButtonSpec> buttons;
    SDL_Keycode key;
    std::vector<std::string> expected;
    // A negative x leaves the mouse alone. Window y grows downwards and the scale is one half, so
    // BtnFight at canvas (300, -700) is at window point (270 + 150, 480 + 350).
    glm::ivec2 pointer{-1, -1};  // window point the mouse rests on
  };
  const Case cases[] = {
      {"Esc closes", {{"BtnOK", {0, -200}, true, false, true}, {"BtnClose", {400, 800}}}, SDLK_ESCAPE, {"BtnClose"}},
      {"Enter confirms", {{"BtnOK", {0, -200}, true, false, true}, {"BtnClose", {400, 800}}}, SDLK_RETURN, {"BtnOK"}},
      {"Space takes the default", {{"BtnHome", {0, 300}}, {"BtnNext", {0, 0}, true, false, true}}, SDLK_SPACE,
       {"BtnNext"}},
      {"an unmarked only button is no default", {{"BtnNext", {0, 0}}}, SDLK_SPACE, {}},
      {"no way back here", {{"BtnNext", {0, 0}}}, SDLK_ESCAPE, {}},
      {"two play buttons: none by default", {{"BtnJump", {-300, -700}}, {"BtnFight", {300, -700}}}, SDLK_RETURN, {}},
      {"never the one under the pointer", {{"BtnJump", {-300, -700}}, {"BtnFight", {300, -700}}}, SDLK_RETURN, {},
       {270 + 150, 480 + 350}},
      {"the default, not the one under the pointer",
       {{"BtnHome", {-300, -700}}, {"BtnNext", {300, -700}, true, false, true}}, SDLK_RETURN, {"BtnNext"},
       {270 - 150, 480 + 350}},
      {"a popup hides what is under it", {{"BtnHome", {0, 0}}, {"BtnResume", {0, 300}, true, true}}, SDLK_ESCAPE,
       {"BtnResume"}},
      {"a default under a popup is not reached", {{"BtnNext", {0, 0}, true, false, true}, {"BtnResume", {0, 300}, true, true}},
       SDLK_RETURN, {}},
      {"a disabled default is skipped", {{"BtnNext", {0, 0}, false, false, true}}, SDLK_RETURN, {}},
      {"a disabled button is skipped", {{"BtnClose", {0, 0}, false}, {"BtnBack", {0, 300}}}, SDLK_ESCAPE, {"BtnBack"}},
      // P: the game's own pause, and its resume on the pause page; nothing elsewhere.
      {"P pauses", {{"BtnFight", {300, -700}}, {"BtnPause", {-300, 800}}}, SDLK_p, {"BtnPause"}},
      {"P on the pause page resumes",
       {{"BtnPause", {-300, 800}}, {"BtnClose", {400, 600}, true, true}, {"BtnResume", {0, 0}, true, true}}, SDLK_p,
       {"BtnResume"}},
      {"a pause button kept hidden still pauses", {{"BtnFight", {300, -700}}, {"BtnPause", {-300, 800}, true, false, false, true}},
       SDLK_p, {"BtnPause"}},
      {"a hidden pause button under a popup does not",
       {{"BtnPause", {-300, 800}, true, false, false, true}, {"BtnClose", {0, 300}, true, true}}, SDLK_p, {}},
      {"no pause here", {{"BtnClose", {400, 800}}, {"BtnNext", {0, 0}, true, false, true}}, SDLK_p, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app = std::make_unique<engine::App>();
    stepfight::desktop::AttachWindow(*app, *window);
    pressed.clear();
    Build(c.buttons);
    // Settle empties SDL's event queue, so the case's own events must be pushed after it.
    Settle();
    if (c.pointer.x >= 0) {
      SDL_Event e{};
      e.type = SDL_MOUSEMOTION;
      e.motion.x = c.pointer.x;
      e.motion.y = c.pointer.y;
      SDL_PushEvent(&e);
      // The pointer gets a frame of its own, so it already rests on the button when the key
      // arrives.
      Frame1();
    }
    PushKeyPress(c.key);
    Frames(2);
    // The whole list is compared, so a button pressed twice fails as well as a wrong one.
    EXPECT_EQ(pressed, c.expected);
  }
}

}  // namespace
}  // namespace desktoptest
