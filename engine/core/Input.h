#pragma once
// Input as a per-frame snapshot: the primary pointer, touches and a few keys. Front ends
// (or an InputScript in headless runs) feed events at any time; BeginFrame, the first step
// of every frame, turns the queued events into the state that the frame's code reads.
// Main thread only.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.f};
  // Movement since the previous frame (zero in the frame the touch began).
  glm::vec2 deltaPosition{0.f};
  TouchPhase phase = TouchPhase::Began;
};

// Pause is the device's own pause key (the game's pause page), as a desktop binds it.
enum class Key { Left, Right, Up, Down, Space, Enter, Escape, Pause };
inline constexpr int kKeyCount = 8;

// One fed event. Positions are screen pixels. Pause, Resume and Quit are the app's own
// notices (App::Pause, App::Quit feed them): the snapshot ignores them, a tap sees them.
// Text is typed text (UTF-8 in `text`) and Erase one character erased, for the focused field.
struct InputEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Touch, Pause, Resume, Quit, Text, Erase };
  Kind kind = Kind::PointerMove;
  glm::vec2 position{0.f};
  Key key = Key::Left;
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;  // Touch events: Began, Moved, Ended or Canceled
  std::string text{};                    // Text events
};

// Events to feed at given frames of a headless run. Frame 1 is the first frame begun
// after the script was handed to Input::Play.
class InputScript {
 public:
  InputScript& At(int frame, const InputEvent& event);
  // Convenience: pointer down at `frame` and up at `frame + 1`, at `position`.
  InputScript& Tap(int frame, glm::vec2 position);
  // Key down at `frame` and up at `frame + 1`.
  InputScript& KeyPress(int frame, Key key);

  // Text form, one event per line ('#' starts a comment):
  //   <frame> pointer down|move|up <x> <y>
  //   <frame> key down|up Left|Right|Up|Down|Space|Enter|Escape|Pause
  //   <frame> touch began|moved|ended|canceled <fingerId> <x> <y>
  // On a bad line returns none and sets `error` to "<name>:<line>: <what is wrong>".
  [[nodiscard]] static std::optional<InputScript> Parse(std::string_view text, std::string_view name, std::string* error);

  struct Entry {
    int frame;
    InputEvent event;
  };
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;  // kept sorted by frame, stable within a frame
};

class Input {
 public:
  // Primary pointer (mouse button or the first finger as the front end decides).
  static bool PointerDownThisFrame();
  static bool PointerHeld();
  static bool PointerUpThisFrame();
  static glm::vec2 PointerPosition();

  // Touches, in the order they began.
  static int TouchCount();
  // The touch at `index` (0 ≤ index < TouchCount()); a default Touch otherwise.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& Touches();

  static bool KeyHeld(Key key);
  static bool KeyDownThisFrame(Key key);
  static bool KeyUpThisFrame(Key key);
  // The frame's Text and Erase events, in the order they were fed.
  static const std::vector<InputEvent>& TypedThisFrame();

  // Feeding; the events take effect at the next BeginFrame.
  static void Feed(const InputEvent& event);
  static void FeedPointerDown(glm::vec2 position);
  static void FeedPointerMove(glm::vec2 position);
  static void FeedPointerUp(glm::vec2 position);
  static void FeedKeyDown(Key key);
  static void FeedKeyUp(Key key);
  static void FeedTouch(int fingerId, TouchPhase phase, glm::vec2 position);
  static void FeedText(std::string utf8);
  static void FeedErase();

  // Plays `script` from the next frame on (replacing any script playing).
  static void Play(InputScript script);

  // Frame loop use: builds this frame's state from the queued (and scripted) events.
  static void BeginFrame();

  // A tap sees every event handed to the engine exactly once, in the BeginFrame that takes
  // it (after the frame's time step is set, before its state is built): recorders use it.
  // An empty function removes it.
  using Tap = std::function<void(std::span<const InputEvent>)>;
  static void SetTap(Tap tap);
  // Events fed since the last BeginFrame that no frame has taken yet (those a tap will see).
  static std::vector<InputEvent> Untaken();
};

// Name of a key as the script text spells it ("Left"), and back.
std::string_view KeyName(Key key);
[[nodiscard]] std::optional<Key> KeyFromName(std::string_view name);

}  // namespace engine
