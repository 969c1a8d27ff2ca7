#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, the scene and UI
// renderers drawing into a multisampled frame (from the second frame on), the SDL audio back end, and SDL's mouse, touch
// and keyboard events fed to the engine's input. The game is drawn in its area of the frame
// (GameArea: the portrait game between bars in a window of another shape); the engine's screen
// is that area, and pointer positions are its pixels (bottom-left origin), the same the UI
// raycast uses. A replay fixes the screen at its recorded size instead: the game then lays out
// as it did in the session, and is drawn scaled into the window.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <glm/glm.hpp>

#include "app/desktop/DesktopSettings.h"
#include "app/desktop/GameArea.h"
#include "app/desktop/Gl.h"

namespace engine {
class App;
}

namespace stepfight::desktop {

class SceneRenderer;
class UiRenderer;
class SdlAudio;

struct WindowOptions {
  int width = 540;   // window size in screen points (portrait by default)
  int height = 960;
  bool fullscreen = false;
  bool hidden = false;
  int msaa = 4;      // samples; 0 or 1 = none
  bool vsync = true;
  bool audio = true;
  bool dummyAudio = false;  // the dummy audio driver even when a device exists
  std::string title = "Stepfight";
};

class DesktopWindow {
 public:
  // Starts SDL video and opens the window; nullptr with `error` set when there is no display,
  // the video driver does not start or no GL 3.3 core context can be made.
  static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options, std::string* error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Takes the queued SDL events: pointer input goes to the engine, keys and game controller
  // buttons do their bound action (jump and fight as the arrow keys; confirm and back as Enter
  // and Esc, a controller's through ApplyShortcut; pause presses the game's pause or resume
  // button, Shortcut::Pause; fullscreen, screenshot), window events resize, and focus loss
  // pauses `app` until the focus is back. Controllers are taken as they are plugged in.
  // Returns false once the window was asked to close.
  bool PumpEvents(engine::App* app);
  // Keeps the engine's screen at `points` whatever the window's size, drawn scaled into the
  // largest area of its shape (a replay's recorded screen); none: the screen is the game's area.
  void FixScreenSize(std::optional<glm::ivec2> points);
  // Gives the engine this window's screen size and sound back end: at opening, and again
  // after the engine's state was reset (AttachWindow does it for each game it hooks in).
  void ApplyToEngine();
  // Draws the scene and the UI; the frame stays readable until the next Render.
  void Render();
  // Shows the last rendered frame.
  void Present();
  // Off: Render does nothing and the last frame stays (fast-forwarding a long wait).
  void SetDrawing(bool on) { drawing_ = on; }
  // Off: Render draws the scene alone (the render benchmark's baseline).
  void SetDrawingUi(bool on) { drawingUi_ = on; }

  // The last rendered frame, bars included: RGBA, rows top to bottom.
  std::vector<std::uint8_t> ReadPixels(int* width, int* height) const;
  // The game's area of the last rendered frame (what the engine calls the screen), as above.
  std::vector<std::uint8_t> ReadScreenPixels(int* width, int* height) const;
  // Writes the last rendered frame as PNG; false (logged) when it cannot.
  bool SaveScreenshot(const std::string& file) const;

  // Draw calls of the last Render (scene and UI).
  int DrawCalls() const { return sceneCalls_ + uiCalls_; }
  int SceneDrawCalls() const { return sceneCalls_; }
  int UiDrawCalls() const { return uiCalls_; }
  int Samples() const { return samples_; }
  glm::ivec2 DrawableSize() const;
  // Where the game is drawn in the frame (drawable pixels, bottom-left origin).
  GameArea Area() const { return area_; }
  glm::ivec2 WindowSize() const;
  void SetWindowSize(int width, int height);
  bool Fullscreen() const;
  void SetFullscreen(bool on);
  // Focus lost and not yet regained: the application is paused, and the frame says so.
  bool Paused() const { return focusLost_; }
  // What keys and controller buttons do (the defaults until set; see DesktopSettings).
  void SetBindings(Bindings bindings) { bindings_ = std::move(bindings); }
  // On: vibration pulses no longer shake the camera.
  void SetReducedMotion(bool on) { reducedMotion_ = on; }
  // Game controllers open now.
  std::size_t Controllers() const { return controllers_.size(); }
  SdlAudio* Audio() const { return audio_.get(); }
  SDL_Window* Handle() const { return window_; }
  // Folder F12 screenshots go to (default: the working folder).
  void SetScreenshotFolder(std::string folder) { screenshotFolder_ = std::move(folder); }

  // A camera shake for a vibration pulse of `milliseconds`: longer pulses shake longer and
  // harder. AdvanceShake moves it on by real seconds; ShakeOffset is the current camera offset.
  void Shake(std::int64_t milliseconds);
  void AdvanceShake(float seconds);
  glm::vec3 ShakeOffset() const;

  // Window point (top-left origin, screen points) to engine screen points (bottom-left, from
  // the game area's corner; a point on a bar lies outside the screen).
  glm::vec2 ToScreen(float x, float y) const;
  // Engine screen point to window point: where to click to hit it.
  glm::vec2 ToWindow(glm::vec2 screen) const;

 private:
  DesktopWindow() = default;
  void ResizeTargets();
  void HandleKey(const SDL_KeyboardEvent& key, bool down);
  // An input bound to `action` went down or up; `source` tells the inputs apart, so that a key
  // stays held while another input for it is held.
  void DoAction(Action action, bool down, std::int64_t source);
  void SetFocusLost(bool lost, engine::App* app);
  void ReleaseSources(std::int64_t from, std::int64_t to);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<UiRenderer> ui_;
  std::unique_ptr<SdlAudio> audio_;
  // Multisampled target and its resolved copy (what Present and ReadPixels use).
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0, fbo_ = 0, color_ = 0, depth_ = 0;
  int samples_ = 0, wantSamples_ = 0;
  bool shown_ = false;  // a frame was presented (multisampling starts after the first)
  glm::ivec2 targetSize_{0};
  GameArea area_;
  std::optional<glm::ivec2> fixedScreen_;
  int sceneCalls_ = 0, uiCalls_ = 0;
  bool focusLost_ = false;
  Bindings bindings_ = Bindings::Defaults();
  bool reducedMotion_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  // Per engine key, the inputs holding it down.
  std::map<int, std::set<std::int64_t>> held_;
  bool drawing_ = true;
  bool drawingUi_ = true;
  bool quit_ = false;
  std::string screenshotFolder_ = ".";
  int screenshots_ = 0;
  // Shake state.
  float shakeLeft_ = 0.f, shakeLength_ = 0.f, shakeAmplitude_ = 0.f;
  // Mouse button held (drives the simulated touch 0).
  bool mouseHeld_ = false;
};

}  // namespace stepfight::desktop
