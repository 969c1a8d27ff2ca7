#pragma once
// A real window with a GL context on the test's X server, the engine's frame loop drawing into
// it, and pixel probes of the rendered frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/DesktopRun.h"
#include "app/desktop/DesktopWindow.h"
#include "engine/core/App.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiTypes.h"

namespace desktoptest {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Colour channels 0..1 as 0..255.
inline Rgb ToRgb(const glm::vec4& c) {
  return {static_cast<int>(std::lround(c.r * 255.f)), static_cast<int>(std::lround(c.g * 255.f)),
          static_cast<int>(std::lround(c.b * 255.f))};
}

inline bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// One rendered frame: RGBA, rows top to bottom; probes take screen pixels (bottom-left origin).
struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  Rgb At(glm::vec2 p) const { return At(static_cast<int>(p.x), static_cast<int>(p.y)); }
  // Centre of the pixels near `colour`, and how many there are.
  glm::vec2 Centroid(const Rgb& colour, int tolerance, int* count = nullptr) const {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (Near(At(x, y), colour, tolerance)) {
          sx += x;
          sy += y;
          ++n;
        }
      }
    }
    if (count) *count = n;
    return n ? glm::vec2(static_cast<float>(sx / n), static_cast<float>(sy / n)) : glm::vec2(-1.f);
  }
};

// A left click as SDL delivers it where the window shows engine screen pixel `screenPoint`:
// motion and press, one frame, release, one frame.
inline void ClickAt(stepfight::desktop::DesktopWindow& window, glm::vec2 screenPoint, const std::function<void()>& frame) {
  const glm::vec2 p = window.ToWindow(screenPoint);
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  for (Uint32 type : {static_cast<Uint32>(SDL_MOUSEMOTION), static_cast<Uint32>(SDL_MOUSEBUTTONDOWN)}) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT, e.button.state = SDL_PRESSED, e.button.x = x, e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  frame();
  SDL_Event up{};
  up.type = SDL_MOUSEBUTTONUP;
  up.button.button = SDL_BUTTON_LEFT, up.button.state = SDL_RELEASED, up.button.x = x, up.button.y = y;
  SDL_PushEvent(&up);
  frame();
}

// A key press or release as SDL delivers it.
inline void PushKey(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

// A window event (focus, size) as SDL delivers it.
inline void PushWindowEvent(Uint8 what, Uint32 windowId) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.windowID = windowId;
  SDL_PushEvent(&e);
}

// A key pressed and let go, as SDL delivers it (both in the next frame's events).
inline void PushKeyPress(SDL_Keycode key) {
  for (bool down : {true, false}) PushKey(key, down);
}

// A game controller plugged in through SDL's virtual joysticks: SDL maps it as a standard
// controller (buttons in SDL_GameControllerButton order), and its buttons are set by hand.
class VirtualPad {
 public:
  VirtualPad() {
    // The private X server gives the window no keyboard focus, which SDL takes as "in the
    // background"; the pad's events should arrive all the same.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;
  bool Plugged() const { return joystick_ != nullptr; }
  std::string Error() const { return SDL_GetError(); }
  void Set(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void Unplug() {
    if (joystick_) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    if (index_ >= 0) {
      // Tests plug one pad at a time: every virtual joystick goes.
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
      }
    }
    index_ = -1;
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::render::RegisterRenderTypes();
    engine::ui::RegisterUiTypes();
    engine::render::RenderSettings::Current().fog = false;
    stepfight::desktop::WindowOptions options = Options();
    std::string error;
    window = stepfight::desktop::DesktopWindow::Open(options, &error);
    ASSERT_TRUE(window) << error;
    app = std::make_unique<engine::App>();
    stepfight::desktop::AttachWindow(*app, *window);
  }
  void TearDown() override {
    app.reset();
    window.reset();
  }
  virtual stepfight::desktop::WindowOptions Options() const {
    stepfight::desktop::WindowOptions o;
    o.dummyAudio = true;
    return o;
  }

  engine::Scene& Scene() { return app->GetScene(); }
  // One frame as the program runs it: window events, a step (which renders), present.
  void Frame1() {
    window->PumpEvents(app.get());
    app->Step(1.f / 60.f);
    window->Present();
  }
  // Lets the window settle and drops the events the X server sent so far (mapping, focus,
  // pointer entering), so that only the events a test pushes follow.
  void Settle() {
    Frames(2);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame1();
  }
  // The game's screen of the last frame (the window's frame without its bars).
  Frame Grab() const {
    Frame f;
    f.rgba = window->ReadScreenPixels(&f.width, &f.height);
    return f;
  }
  // Keeps the last frame as a build artefact: <build>/screenshots/<name>.png.
  void Keep(const std::string& name) const { window->SaveScreenshot("screenshots/" + name + ".png"); }
  engine::render::Camera& AddCamera(glm::vec4 background, glm::vec3 position = {0, 0, -10}) {
    engine::Node& n = Scene().CreateNode("Main Camera");
    n.SetTag("MainCamera");
    n.SetLocalPosition(position);
    auto& cam = n.AddComponent<engine::render::Camera>();
    cam.backgroundColor = background;
    return cam;
  }
  engine::render::MeshRenderer& AddMesh(const std::string& name, engine::render::MeshKind kind, glm::vec3 position,
                                        glm::vec4 colour, engine::Node* parent = nullptr) {
    engine::Node& n = Scene().CreateNode(name, parent);
    n.SetLocalPosition(position);
    auto& r = n.AddComponent<engine::render::MeshRenderer>();
    r.mesh = kind;
    r.AuthorColor(colour);
    return r;
  }
  // A full-screen canvas at the portrait reference resolution.
  engine::Node& AddCanvas(const std::string& name = "Canvas") {
    engine::Node& n = Scene().CreateNode(name);
    n.AddComponent<engine::ui::Canvas>();
    n.AddComponent<engine::ui::CanvasScaler>();
    return n;
  }
  // A UI node centred at `position` (canvas units from the canvas centre) of `size`.
  engine::Node& AddRect(engine::Node& parent, const std::string& name, glm::vec2 position, glm::vec2 size) {
    engine::Node& n = Scene().CreateNode(name, &parent);
    auto& rt = n.AddComponent<engine::ui::RectTransform>();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return n;
  }

  engine::log::Capture logs;
  std::unique_ptr<stepfight::desktop::DesktopWindow> window;
  std::unique_ptr<engine::App> app;
};

}  // namespace desktoptest
