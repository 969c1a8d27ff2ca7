#pragma once
// The desktop program's frame loop: opens the window, lets the caller build the scene, then
// steps the engine once per frame with the window's input, renders, presents and paces to the
// target frame rate. Vibration pulses shake the camera; losing focus pauses the game; closing
// the window sends the quit notification and flushes the preference store.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "app/desktop/DesktopWindow.h"

namespace engine {
class App;
}

namespace stepfight::desktop {

struct RunOptions {
  WindowOptions window;
  // More than 0: stop after this many frames, each 1/60 s of game time (repeatable runs).
  int frames = 0;
  // Written from the last frame before the program ends ("" = none).
  std::string screenshot;
  // At exit, the frame figures (FrameStats) as one JSON line on standard output.
  bool stats = false;
  // When the settings put a theme set in front of the assets: checks the content as the window
  // will load it and returns 0, or the exit code after its one line. Unset: not checked again.
  std::function<int(const std::string& theme)> checkThemedContent;
};

// Runs the game in a window until it is closed (or `frames` have run) and returns the exit
// code; none, with `whyNot` set, when no window can open (no display, no video driver), so the
// caller can run headless instead. The settings file beside the preference store (see
// DesktopSettings) is read once the window is open: a broken one is one line on the log and
// exit code 1.
std::optional<int> RunInWindow(const RunOptions& options, const std::function<void(engine::App&)>& setUp,
                               std::string* whyNot);

// A game the window shows: its app, and one frame of it.
class WindowGame {
 public:
  virtual ~WindowGame() = default;
  virtual engine::App& App() = 0;
  virtual void Step(float dt) = 0;
};

// The same for a game built by `open`, called once the window is open (none: exit code 1); the
// game goes before the window does.
std::optional<int> RunInWindow(const RunOptions& options, const std::function<std::unique_ptr<WindowGame>()>& open,
                               std::string* whyNot);

// Hooks `window` into `app`'s frame: keyboard shortcuts at frame start, drawing after LateUpdate;
// the engine takes the window's screen size and sound again (its state may have been reset).
void AttachWindow(engine::App& app, DesktopWindow& window);

// The largest window side --size takes.
inline constexpr int kMaxWindowSide = 16384;

// "540x960" → (540, 960); none for anything else (sides 1 to kMaxWindowSide).
[[nodiscard]] std::optional<glm::ivec2> ParseSize(const std::string& text);

}  // namespace stepfight::desktop
